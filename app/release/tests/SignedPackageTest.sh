#!/usr/bin/env bash
# SignedPackageTest.sh MAKE_PACKAGE [MAKE_PACKAGE_OPTION...]
#
# A package made with a throwaway self-signed code-signing certificate,
# created here: the program, the hook library and the package verify against
# that certificate (and not against another), and the packaged program's
# manifest asks for UI access. The package made without a certificate is
# unsigned and its program does not ask for it. A wrong password makes no
# package. Runs on the host; needs no Wine.
set -euo pipefail

make_package=$1
shift

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# make_certificate NAME: NAME.pem (certificate) and NAME.key, for code signing.
make_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Glimra test $1" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$1.key" -out "$1.pem" 2>/dev/null
}
make_certificate signer
make_certificate stranger
password="test-$RANDOM-$RANDOM"
openssl pkcs12 -export -inkey signer.key -in signer.pem -out signer.pfx \
  -passout "pass:$password"

GLIMRA_SIGN_PFX=$work/signer.pfx GLIMRA_SIGN_PASSWORD=$password \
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
# uiAccess_of PROGRAM: the uiAccess values its manifest holds, one per line.
uiAccess_of() { grep -a -o 'uiAccess="[a-z]*"' "$1" | sort -u; }

unpack signed.msi signed
for file in "$(installed signed Glimra.exe)" "$(installed signed Pellomarck.dll)" signed.msi; do
  [[ -f "$file" ]] || { fail "the signed package lacks $file"; continue; }
  verifies "$file" signer.pem || fail "$(basename "$file") does not verify against the signer"
  ! verifies "$file" stranger.pem || fail "$(basename "$file") verifies against another certificate"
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

if GLIMRA_SIGN_PFX=$work/signer.pfx GLIMRA_SIGN_PASSWORD=wrong \
  "$make_package" "$@" --version 1.0.0 --out "$work/wrong.msi" 2>/dev/null; then
  fail "a wrong password made a package"
fi
[[ ! -e wrong.msi ]] || fail "a wrong password left a package behind"

if [[ $failures -gt 0 ]]; then
  exit 1
fi
echo "PASSED"
