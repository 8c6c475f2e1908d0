#include "upload/protocol/DeviceCharTable.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace pelmar41 {
namespace {

TEST(ByteTranslation, ShowsEveryKindOfByteAsTheDeviceMeansIt) {
    struct Case {
        std::uint8_t byte;
        std::string_view shown;
    };
    const Case cases[] = {
        {0x00, "0"}, {0x01, "0"}, {0x09, "0"}, {0x0A, "\n"}, {0x0B, "0"}, {0x0D, "\r"}, {0x1F, "0"},
        {0x20, " "}, {0x21, " "}, {0x22, "!"}, {0x23, "*"},  {0x24, "#"}, {0x25, "$"},  {0x26, "%"},
        {0x27, "&"}, {0x28, "'"}, {0x29, "("}, {0x2A, ")*"}, {0x2B, "+"}, {0x2E, "."},  {0x30, "0"},
        {0x39, "9"}, {0x41, "A"}, {0x5A, "Z"}, {0x5B, "["},  {0x5C, "/"}, {0x5D, "]"},  {0x61, "a"},
        {0x7E, "~"}, {0x7F, ""},  {0x80, ""},  {0xB6, ""},   {0xB7, ""},  {0xFF, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranslateByte(c.byte), c.shown) << "byte 0x" << std::hex << int{c.byte};
    }
}

// Every byte, against the device's character set written out here on its own: the printable bytes
// show as themselves except the eleven the device draws differently, 0x7F and above show nothing,
// and the other control bytes show as "0".
std::string ExpectedShown(unsigned byte) {
    static const std::map<unsigned, std::string> kDrawnDifferently = {
        {0x21, " "}, {0x22, "!"}, {0x23, "*"}, {0x24, "#"},  {0x25, "$"}, {0x26, "%"},
        {0x27, "&"}, {0x28, "'"}, {0x29, "("}, {0x2A, ")*"}, {0x5C, "/"},
    };
    if (const auto found = kDrawnDifferently.find(byte); found != kDrawnDifferently.end()) {
        return found->second;
    }
    if (byte == '\r' || byte == '\n' || byte == ' ') {
        return std::string(1, static_cast<char>(byte));
    }
    if (byte < 0x20) {
        return "0";
    }
    return byte <= 0x7E ? std::string(1, static_cast<char>(byte)) : std::string();
}

TEST(ByteTranslation, EveryByteAndTheTableFrom0x21To0xB6AsTheDeviceDrawsThem) {
    ASSERT_EQ(DeviceCharTable.size(), 150U);
    std::vector<std::uint8_t> everyByte;
    std::string expectedText;
    for (unsigned byte = 0; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << byte);
        const std::string expected = ExpectedShown(byte);
        EXPECT_EQ(TranslateByte(static_cast<std::uint8_t>(byte)), expected);
        if (byte >= 0x21 && byte <= 0xB6) {
            EXPECT_EQ(DeviceCharTable[byte - 0x21], expected);
        }
        everyByte.push_back(static_cast<std::uint8_t>(byte));
        expectedText += expected;
    }
    // The same bytes in one go (runs of bytes that show as themselves are copied whole).
    std::string shown;
    AppendTranslated(everyByte, shown);
    EXPECT_EQ(shown, expectedText);
}

TEST(ByteTranslation, AppendTranslatedJoinsTheBytesInOrder) {
    const std::uint8_t bytes[] = {'Z', 0x00, 0x2A, 'b', 0x80, 0x5C, '\r', '\n', 0x21, 'x'};
    std::string out = "log:";
    AppendTranslated(bytes, out);
    EXPECT_EQ(out, "log:Z0)*b/\r\n x");
}

} // namespace
} // namespace pelmar41
