#!/usr/bin/env bash
# Signs Windows files in place with Authenticode (osslsigncode, SHA-256).
# Usage: scripts/windows/sign.sh FILE...
# Without a release certificate it signs with a test certificate that it makes
# once in build/windows/test-signing/ (cert.pem is also what the tests verify
# against); Windows trusts that one nowhere else. A release is signed with:
#   TARNWICK_SIGN_PKCS12         the code-signing certificate and key (.pfx)
#   TARNWICK_SIGN_PASSWORD_FILE  a file holding its password
#   TARNWICK_SIGN_TIMESTAMP      an RFC 3161 time-stamp server URL, so the
#                                signature outlives the certificate
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in osslsigncode openssl; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/deps.sh windows" >&2; exit 1; }
done
key=()
if [ -n "${TARNWICK_SIGN_PKCS12:-}" ]; then
  key=(-pkcs12 "$TARNWICK_SIGN_PKCS12")
  [ -n "${TARNWICK_SIGN_PASSWORD_FILE:-}" ] && key+=(-readpass "$TARNWICK_SIGN_PASSWORD_FILE")
else
  test=$root/build/windows/test-signing
  if [ ! -f "$test/cert.pem" ]; then
    mkdir -p "$test"
    openssl req -x509 -newkey rsa:3072 -sha256 -days 3650 -nodes -keyout "$test/key.pem" \
      -out "$test/cert.pem" -subj "/O=Ostrel/CN=Tarnwick test signing (not for release)" \
      -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
      2>/dev/null
  fi
  key=(-certs "$test/cert.pem" -key "$test/key.pem")
fi
timestamp=()
[ -n "${TARNWICK_SIGN_TIMESTAMP:-}" ] && timestamp=(-ts "$TARNWICK_SIGN_TIMESTAMP")
for file in "$@"; do
  osslsigncode sign "${key[@]}" "${timestamp[@]}" -h sha256 -n "Tarnwick" \
    -i "https://ostrel.example/tarnwick" -in "$file" -out "$file.signed" >/dev/null ||
    { rm -f "$file.signed"; echo "cannot sign $file" >&2; exit 1; }
  cp "$file.signed" "$file"  # keeps the file's mode
  rm "$file.signed"
done
