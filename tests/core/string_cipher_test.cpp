/*
 * Checks the Blowfish string cipher at two levels. Raw blocks are compared with published test
 * vectors in both directions; passwords add a text layer that pads with spaces to whole 8-byte
 * blocks and writes the result as hexadecimal. Each call returns a result that holds either text
 * or an error message, so the tests check it before reading the text wherever failure is possible.
 * The last test takes the key from the settings instead of passing it in.
 */
#include "base/Settings.h"
#include "publish/StringCipher.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace brimfold {
namespace {

// Takes two digits per byte, so the input needs an even number of digits; a lone last digit would
// become a byte of its own. A pair that does not start with a number makes stoul throw.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Writes uppercase digits because the results are compared as text with the uppercase vector
// table.
std::string ToHex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (char c : bytes) {
    // Where char is signed, a byte such as 0xEF would be negative and the shift below would index
    // in front of the digit table. As unsigned it gives 14 and 15, so E and F.
    auto b = static_cast<unsigned char>(c);
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// Building the string from a range keeps zero bytes: the key 3000000000000000 stays eight bytes
// long, where a C string would end after the first.
std::string KeyOf(const std::string& hex) {
  std::vector<std::uint8_t> bytes = FromHex(hex);
  return std::string(bytes.begin(), bytes.end());
}

// Each field is 16 hexadecimal digits, so key, clear text and cipher text are one 8-byte block
// each.
struct Vector {
  const char* key;
  const char* clear;
  const char* cipher;
};

// Eric Young's Blowfish ECB test vectors (16 rounds).
constexpr Vector kEricYoungVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(StringCipher, MatchesThePublishedEcbVectorsBothWays) {
  for (const Vector& v : kEricYoungVectors) {
    JStringCipher cipher(KeyOf(v.key));
    CipherResult enciphered = cipher.EncipherBlocks(FromHex(v.clear));
    ASSERT_TRUE(enciphered) << v.key;
    EXPECT_EQ(ToHex(*enciphered.text), v.cipher) << v.key;
    // Starts from the table's cipher text and not from the result above, so an error in one
    // direction cannot cancel out an error in the other.
    CipherResult deciphered = cipher.DecipherBlocks(FromHex(v.cipher));
    ASSERT_TRUE(deciphered) << v.key;
    EXPECT_EQ(ToHex(*deciphered.text), v.clear) << v.key;
  }
}

// 56 bytes is the longest key Blowfish takes; the failure test below shows that 57 is rejected.
const std::string kKey(56, 'k');

TEST(StringCipher, PasswordsArePaddedToWholeBlocksOfUppercaseHex) {
  JStringCipher cipher(kKey);
  // The digit count is twice the padded length: 1 byte fills up to 8 and gives 16 digits, exactly
  // 8 bytes need no extra block, and 9 bytes grow to 16 and give 32 digits.
  struct Case {
    std::string text;
    std::size_t digits;
  } cases[] = {{"a", 16}, {"12345678", 16}, {"123456789", 32}, {std::string(16, 'x'), 32}};
  for (const Case& c : cases) {
    CipherResult hex = cipher.EncipherPassword(c.text);
    ASSERT_TRUE(hex) << c.text;
    EXPECT_EQ(hex.text->size(), c.digits) << c.text;
    EXPECT_EQ(hex.text->find_first_not_of("0123456789ABCDEF"), std::string::npos) << *hex.text;
    // The padding spaces come back; callers trim them.
    CipherResult plain = cipher.DecipherPassword(*hex.text);
    ASSERT_TRUE(plain);
    // Half the digits is the number of bytes, so 123456789 comes back with 32 / 2 - 9 = 7 spaces
    // after it.
    EXPECT_EQ(*plain.text, c.text + std::string(c.digits / 2 - c.text.size(), ' '));
  }
  // The same 8 bytes give the same block: ECB, no chaining.
  CipherResult twice = cipher.EncipherPassword("abcdefghabcdefgh");
  EXPECT_EQ(twice.text->substr(0, 16), twice.text->substr(16));
}

TEST(StringCipher, DecipheringStopsAtTheFirstZeroByteAndReadsLowercaseHex) {
  JStringCipher cipher(kKey);
  // Goes through the raw block call because the zero has to sit inside the block. The text must
  // end before it, although five more letters follow.
  std::vector<std::uint8_t> block = {'a', 'b', 0, 'c', 'd', 'e', 'f', 'g'};
  CipherResult enciphered = cipher.EncipherBlocks(block);
  std::string hex = ToHex(*enciphered.text);
  EXPECT_EQ(*cipher.DecipherPassword(hex).text, "ab");
  for (char& c : hex)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(*cipher.DecipherPassword(hex).text, "ab");
}

TEST(StringCipher, ReportsWrongLengthsAndKeysAsFailures) {
  JStringCipher cipher(kKey);
  // The calls run while the array is filled, so the loop only compares stored results. Each input
  // breaks one rule: 15 digits are not whole bytes, 18 digits are 9 bytes and not whole blocks,
  // and the text ending in G has the right length but a bad digit. The key cases use valid text,
  // so only the key length of 0 or 57 can fail.
  struct Case {
    CipherResult result;
    const char* error;
  } cases[] = {
      {cipher.EncipherPassword(""), "Incorrect buffer length"},
      {cipher.DecipherPassword(""), "Incorrect buffer length"},
      {cipher.DecipherPassword("0123456789ABCDE"), "Incorrect buffer length"},
      {cipher.DecipherPassword("0123456789ABCDEF01"), "Incorrect buffer length"},
      {cipher.DecipherPassword("0123456789ABCDEG"), "Incorrect hexadecimal digit"},
      {JStringCipher("").EncipherPassword("secret"), "Incorrect key length"},
      {JStringCipher("").DecipherPassword("0123456789ABCDEF"), "Incorrect key length"},
      {JStringCipher(std::string(57, 'k')).EncipherPassword("secret"), "Incorrect key length"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.result);
    EXPECT_EQ(c.result.error, c.error);
  }
}

TEST(StringCipher, TakesItsKeyFromTheCipherKeySetting) {
  test::TestEnvironment env;
  env.UseBuiltInstall();
  JSettings settings;
  JStringCipher installed = JStringCipher::FromSettings(settings);
  ASSERT_TRUE(installed.HasKey());
  // A cipher built directly from the same setting must agree, which shows that the key is used as
  // it is stored.
  CipherResult withInstalledKey = installed.EncipherPassword("secret");
  EXPECT_EQ(*withInstalledKey.text,
            *JStringCipher(*settings.GetCipherKey()).EncipherPassword("secret").text);

  // The cipher is built anew after the change, so it picks up the new key and the same password
  // gives different text.
  ASSERT_TRUE(settings.SetCipherKey(std::string(56, 'z')));
  CipherResult withOtherKey = JStringCipher::FromSettings(settings).EncipherPassword("secret");
  EXPECT_NE(*withOtherKey.text, *withInstalledKey.text);

  env.Env().Set("BRIMFOLD_INSTALL", env.Install().string());
  JSettings noKey(env.Root() / "other.conf");
  EXPECT_FALSE(JStringCipher::FromSettings(noKey).HasKey());
}

} // namespace
} // namespace brimfold
