#!/usr/bin/env bash
# SignedPackageTest.sh MAKE_PACKAGE [MAKE_PACKAGE_OPTION...]
#
# A package made with a throwaway self-signed code-signing certificate,
# created here, and time-stamped by a time-stamp server started here: the
# program, the hook library and the package verify against that certificate
# (and not against another) with a valid time stamp, and the packaged
# program's manifest asks for UI access. The package made without a
# certificate is unsigned and its program does not ask for it. Neither sets
# permissions of its own. A wrong password makes no package. Runs on the
# host; needs no Wine.
set -euo pipefail

make_package=$1
shift

tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
server=""
cleanup() {
  [[ -z "$server" ]] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# make_certificate NAME USAGE: NAME.pem (certificate) and NAME.key, for the
# extended key usage USAGE.
make_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Glimra test $1" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=critical,$2" \
    -keyout "$1.key" -out "$1.pem" 2>/dev/null
}
make_certificate signer codeSigning
make_certificate stranger codeSigning
make_certificate stamper timeStamping
printf '%s\n' "[ tsa ]" "default_tsa = stamper" "[ stamper ]" \
  "serial = $work/stamper.serial" "signer_cert = $work/stamper.pem" \
  "signer_key = $work/stamper.key" "signer_digest = sha256" "default_policy = 1.2.3.4.1" \
  "digests = sha256, sha384, sha512" "accuracy = secs:1" "ess_cert_id_alg = sha256" \
  >stamper.cnf
echo 01 >stamper.serial
coproc stamp_server { exec python3 "$tests/TimeStampServer.py" "$work/stamper.cnf" 2>/dev/null; }
server=$stamp_server_PID
read -r -t 10 port <&"${stamp_server[0]}" || { echo "FAILED: no time-stamp server"; exit 1; }
password="test-$RANDOM-$RANDOM"
openssl pkcs12 -export -inkey signer.key -in signer.pem -out signer.pfx \
  -passout "pass:$password"

GLIMRA_SIGN_PFX=$work/signer.pfx GLIMRA_SIGN_PASSWORD=$password \
  GLIMRA_SIGN_TIMESTAMP_URL=http://127.0.0.1:$port \
  "$make_package" "$@" --version 1.0.0 --out "$work/signed.msi"
env -u GLIMRA_SIGN_PFX -u GLIMRA_SIGN_PASSWORD \
  "$make_package" "$@" --version 1.0.0 --out "$work/unsigned.msi"

# unpack MSI FOLDER: the files as the package installs them.
unpack() {
  mkdir -p "$2"
  msiextract -C "$2" "$1" >/dev/null
}
installed() { find "$1" -name "$2" -type f | head -n 1; }
verifies() { osslsigncode verify -CAfile "$2" -in "$1" >/dev/null 2>&1; }
stamped() {
  osslsigncode verify -CAfile signer.pem -TSA-CAfile stamper.pem -in "$1" 2>&1 |
    grep -q "Timestamp Server Signature verification: ok"
}
# uiAccess_of PROGRAM: the uiAccess values its manifest holds, one per line.
uiAccess_of() { grep -a -o 'uiAccess="[a-z]*"' "$1" | sort -u; }

unpack signed.msi signed
for file in "$(installed signed Glimra.exe)" "$(installed signed Pellomarck.dll)" signed.msi; do
  [[ -f "$file" ]] || { fail "the signed package lacks $file"; continue; }
  verifies "$file" signer.pem || fail "$(basename "$file") does not verify against the signer"
  ! verifies "$file" stranger.pem || fail "$(basename "$file") verifies against another certificate"
  stamped "$file" || fail "$(basename "$file") has no valid time stamp"
done
[[ "$(uiAccess_of "$(installed signed Glimra.exe)")" == 'uiAccess="true"' ]] ||
  fail "the signed package's program does not ask for UI access alone"

unpack unsigned.msi unsigned
for file in "$(installed unsigned Glimra.exe)" "$(installed unsigned Pellomarck.dll)" unsigned.msi; do
  [[ -f "$file" ]] || { fail "the unsigned package lacks $file"; continue; }
  ! verifies "$file" signer.pem || fail "$(basename "$file") of the unsigned package is signed"
done
[[ "$(uiAccess_of "$(installed unsigned Glimra.exe)")" == 'uiAccess="false"' ]] ||
  fail "the unsigned package's program asks for UI access"
# Program Files' own permissions stay: the package sets none.
for package in signed.msi unsigned.msi; do
  ! msiinfo tables "$package" | grep -q -x -E 'LockPermissions|MsiLockPermissionsEx' ||
    fail "$package sets permissions of its own"
done

if GLIMRA_SIGN_PFX=$work/signer.pfx GLIMRA_SIGN_PASSWORD=wrong \
  "$make_package" "$@" --version 1.0.0 --out "$work/wrong.msi" 2>/dev/null; then
  fail "a wrong password made a package"
fi
[[ ! -e wrong.msi ]] || fail "a wrong password left a package behind"

if [[ $failures -gt 0 ]]; then
  exit 1
fi
echo "PASSED"
