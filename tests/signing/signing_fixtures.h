// What the signing tests share: files Debian's minisign 0.11 wrote (a key
// pair made with -G -W, and its signatures of "hello\n" with -S and -S -l),
// so that its formats are checked on every system, minisign or not.
#ifndef TARNWICK_TESTS_SIGNING_FIXTURES_H
#define TARNWICK_TESTS_SIGNING_FIXTURES_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::testing {

inline constexpr std::string_view kMinisignKeyId = "9813A2A07789D246";
inline constexpr std::string_view kMinisignPublicKey =
    "untrusted comment: minisign public key 9813A2A07789D246\n"
    "RWRG0ol3oKITmD1SYaqGaDAWjtTHYBAIkGSY/vtoH4ZTZRlpz+sQLbTq\n";
inline constexpr std::string_view kMinisignSecretKey =
    "untrusted comment: minisign encrypted secret key\n"
    "RWQAAEIyAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAARtKJd6CiE5gwAQ2kabYURz"
    "yTXr7xGW4HwhvHVxa+vxUDh9oq7NV8BT1SYaqGaDAWjtTHYBAIkGSY/vtoH4ZTZRlpz+sQLbTqAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAA=\n";
inline constexpr std::string_view kMinisignSignedText = "hello\n";
inline constexpr std::string_view kMinisignPrehashedSignature =
    "untrusted comment: signature from minisign secret key\n"
    "RURG0ol3oKITmCqEEsPWRmv2bY2AAmd+4XsZzctpY6f2SVN9YKzbUgKRUO8b7YxT7FxaMmvOauMepOBHvFjeOUxYrVKR51"
    "3OQQQ=\n"
    "trusted comment: timestamp:1799093919\tfile:f.txt\thashed\n"
    "nrlWcVwTGNeln/gTgNG4NBxDZQnFTsMxkBkBw17IeEf15yfcALTi/Pprtup6mYbkNRqnztGGbEJnpq2mrrZmBA==\n";
inline constexpr std::string_view kMinisignLegacySignature =
    "untrusted comment: signature from minisign secret key\n"
    "RWRG0ol3oKITmL3DOJq3HxPjLCcBNmS0fNArIO+7tJcimiw8202XE3NMSYnsTnHvLuNuuuP+dPSif68yQkejlJf9GUi31O"
    "n7fg8=\n"
    "trusted comment: my trusted\n"
    "u3IjWnrRmch7fpEWe8OfIOeG54QluS9lEvTI5LbWrG5sDpz/fM1eses1oXJKuY8yl775ubbfy6GZf2wFR2NXCg==\n";

inline std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

}  // namespace tarnwick::testing

#endif  // TARNWICK_TESTS_SIGNING_FIXTURES_H
