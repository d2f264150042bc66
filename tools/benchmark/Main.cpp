// Measures Glimra's per-frame pixel operations next to the references they
// are held against (memcpy, pixman, libyuv), then prints each operation's time
// as a ratio to its reference and whether it meets its target.

#include "tools/benchmark/Harness.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Shows the usual console output and keeps the fastest repetition of every
// benchmark (the least disturbed by other work on the machine).
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // The "min" aggregate stands for its repetitions when only
            // aggregates are shown.
            const bool fastestOfRepetitions =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if ((run.run_type != Run::RT_Iteration && !fastestOfRepetitions) ||
                run.error_occurred) {
                continue;
            }
            const double nanoseconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            const std::string& name = run.run_name.function_name;
            auto [slot, fresh] = fastest.try_emplace(name, nanoseconds);
            if (!fresh) {
                slot->second = std::min(slot->second, nanoseconds);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const std::map<std::string, double>& Fastest() const { return fastest; }

private:
    std::map<std::string, double> fastest;
};

void PrintRatios(const std::map<std::string, double>& fastest) {
    std::printf("\n| operation | time (us) | reference | ratio | target | met |\n");
    std::printf("| --- | ---: | --- | ---: | ---: | --- |\n");
    int met = 0;
    int missed = 0;
    for (const GlimraBench::Entry& entry : GlimraBench::Entries()) {
        const auto own = fastest.find(entry.name);
        if (own == fastest.end()) {
            continue; // filtered out or failed
        }
        const auto reference =
            entry.reference.empty() ? fastest.end() : fastest.find(entry.reference);
        std::string ratio = "-";
        std::string target = "-";
        std::string verdict = "";
        if (reference != fastest.end() && reference->second > 0.0) {
            const double value = own->second / reference->second;
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", value);
            ratio = text;
            if (entry.maxRatio > 0.0) {
                std::snprintf(text, sizeof text, "<= %.2f", entry.maxRatio);
                target = text;
                const bool ok = value <= entry.maxRatio;
                verdict = ok ? "yes" : "NO";
                ++(ok ? met : missed);
            }
        }
        std::printf("| %s | %.1f | %s | %s | %s | %s |\n", entry.name.c_str(), own->second / 1e3,
                    entry.reference.empty() ? "-" : entry.reference.c_str(), ratio.c_str(),
                    target.c_str(), verdict.c_str());
    }
    std::printf("\nTargets: %d met, %d missed (fastest repetition of each benchmark).\n", met,
                missed);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    GlimraBench::RegisterReferences();
    GlimraBench::RegisterRasterBenchmarks();
    GlimraBench::RegisterLensBenchmarks();
    GlimraBench::RegisterPackingBenchmarks();
    GlimraBench::RegisterFrameBenchmarks();
    GlimraBench::RegisterCaptureBenchmarks();
    GlimraBench::RegisterRestBenchmarks();
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.Fastest());
    benchmark::Shutdown();
    return 0;
}
