/*
 * Tests the gauge command set against a DeviceImage. BuildRequest writes a command's data bytes
 * from the image into a buffer and returns their count. DecodeResponse stores a reply's data into
 * the image and returns 0 when it takes the reply or 1 when it refuses it. The fixture resets the
 * image with ApplyOpenDefaults and fills the buffer with a sentinel, so a byte written past the
 * returned count shows. Whole-image snapshots prove that a refused reply stores nothing. Message
 * packing, the open defaults and the write and drop classes of command numbers are covered here
 * too.
 */
#include "calib/SavedCalibration.h"
#include "link/CommandSet.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

using namespace dorvane::calib;
using namespace dorvane::link;

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Fill for the buffer before each build. Any byte past the returned count that no longer holds
// this value was written by the builder.
constexpr std::uint8_t kSentinel = 0xAA;

// Expected float fields go through FloatToBytes, so the expected bytes follow whatever byte order
// that function uses instead of one written out here.
Bytes FloatBytes(std::initializer_list<float> values)
{
    Bytes out;
    for (float v : values)
    {
        std::uint8_t b[4];
        FloatToBytes(v, b);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Snapshot of the whole image, to show that a refused reply stores nothing.
std::array<unsigned char, sizeof(DeviceImage)> Snapshot(const DeviceImage& image)
{
    std::array<unsigned char, sizeof(DeviceImage)> s;
    std::memcpy(s.data(), &image, sizeof image);
    return s;
}

class CommandSetTest : public ::testing::Test
{
protected:
    DeviceImage image;
    std::array<std::uint8_t, 100> buffer;

    void SetUp() override
    {
        ApplyOpenDefaults(image);
        buffer.fill(kSentinel);
    }

    // The address goes to the builder separately from the index; only command 6 puts it into its
    // data. The index defaults to -1, which the point write treats as out of range.
    int Build(std::uint8_t command, std::int32_t index = -1, std::uint8_t address = 0)
    {
        return BuildRequest(image, command, index, buffer.data(), address);
    }

    Bytes Built(int count) const { return Bytes(buffer.begin(), buffer.begin() + count); }

    int Decode(std::uint8_t command, const Bytes& data)
    {
        return Decode(command, data, static_cast<int>(data.size()));
    }
    int Decode(std::uint8_t command, const Bytes& data, int length)
    {
        // Pad so that a decoder reading past the length still reads defined bytes; the
        // refusal must come from the length.
        Bytes padded = data;
        padded.resize(100, 0x5A);
        return DecodeResponse(image, command, padded.data(), length);
    }

    CalibrationBlock SampleBlock() const
    {
        CalibrationBlock b;
        b.pointCount = 12;
        b.header1 = kCalibrationHeader1;
        b.header2 = kCalibrationHeader2;
        b.calibDay = 16;
        b.calibMonth = 11; // distinct from pointCount, so a swap shows
        b.calibYear = 126;
        b.maxDiscrepancy = 0.25f;
        b.blockReserved = 0;
        b.K0 = 1.5f;
        b.K1 = -2.0f;
        b.K2 = 3.25e-6f;
        b.K3 = 4.0f;
        b.K4 = -5.5f;
        b.auxValue0 = std::bit_cast<float>(kAuxValue0Bits);
        b.auxValue1 = std::bit_cast<float>(kAuxValue1Bits);
        b.auxValue2 = std::bit_cast<float>(kAuxValue2Bits);
        return b;
    }
};

TEST_F(CommandSetTest, RequestByteCountsAndNothingWrittenBeyondThem)
{
    struct Case
    {
        int command;
        int count;
    };
    // Reads and commands outside the set, such as 99 and 255, build no data. The nonzero counts
    // are write layouts: 24 message bytes, 50 for the calibration block with its CRC, 28 for a
    // point or the seven parameters, and one byte for an address or an index.
    const Case cases[] = {{0, 0},   {6, 1},    {12, 0},  {13, 0},   {14, 0},  {15, 0},
                          {16, 0},  {17, 24},  {151, 0}, {152, 50}, {153, 0}, {154, 28},
                          {155, 1}, {158, 28}, {159, 0}, {160, 0},  {99, 0},  {255, 0}};
    for (const Case& c : cases)
    {
        buffer.fill(kSentinel);
        EXPECT_EQ(Build(static_cast<std::uint8_t>(c.command), 0), c.count) << c.command;
        // Checking up to the buffer's end catches a builder that writes more than it reports,
        // which comparing only the first count bytes would miss.
        for (int i = c.count; i < 100; ++i)
            ASSERT_EQ(buffer[i], kSentinel) << "command " << c.command << " wrote byte " << i;
    }
}

TEST_F(CommandSetTest, SimpleRequestLayouts)
{
    // Command 6 carries the address argument as its one byte, while 155 carries the index.
    EXPECT_EQ(Build(6, -1, 15), 1);
    EXPECT_EQ(buffer[0], 15);

    EXPECT_EQ(Build(155, 39), 1);
    EXPECT_EQ(buffer[0], 39);

    for (int i = 0; i < kMessageBytes; ++i)
        image.message[i] = static_cast<std::uint8_t>(i + 1);
    ASSERT_EQ(Build(17), 24);
    EXPECT_EQ(Built(24), Bytes(image.message, image.message + kMessageBytes));

    image.params = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(Build(158), 28);
    EXPECT_EQ(Built(28), FloatBytes({1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(CommandSetTest, PointWriteCarriesIndexFourFloatsAndZeroFiller)
{
    image.points[3] = {1000.5f, -20.25f, 3500.0f, 0.0f};
    // One index byte, four floats of 16 bytes, then 11 zero bytes: 1 + 16 + 11 = 28.
    ASSERT_EQ(Build(154, 3), 28);
    EXPECT_EQ(Built(28),
              Concat({{3}, FloatBytes({1000.5f, -20.25f, 3500.0f, 0.0f}), Bytes(11, 0)}));

    // An index the image does not hold sends a zero point instead of reading past the array.
    for (int index : {40, -1})
    {
        buffer.fill(kSentinel);
        ASSERT_EQ(Build(154, index), 28);
        // The index byte is the index's low byte, so -1 goes out as 0xFF, while all the point data
        // is zero.
        EXPECT_EQ(Built(28), Concat({{static_cast<std::uint8_t>(index)}, Bytes(27, 0)}));
    }
}

TEST_F(CommandSetTest, CalibrationBlockRequestLayoutWithLeastSignificantFirstCrc)
{
    image.calibration = SampleBlock();
    ASSERT_EQ(Build(152), 50);
    // Six single bytes (point count, the two header bytes, day, month, year), then seven floats
    // from maxDiscrepancy through K4 with blockReserved among them, then twelve literal bytes
    // where the aux values sit: 6 + 28 + 12 = 46.
    const Bytes expected46 =
        Concat({{12, 1, 60, 16, 11, 126},
                FloatBytes({0.25f, 0.0f, 1.5f, -2.0f, 3.25e-6f, 4.0f, -5.5f}),
                {0xBF, 0x99, 0xEE, 0xA2, 0x3E, 0x0E, 0x0E, 0xB6, 0xB8, 0xA6, 0xE3, 0x1C}});
    ASSERT_EQ(expected46.size(), 46u);
    EXPECT_EQ(Built(46), expected46);
    // The CRC covers exactly the first 46 bytes and is appended at 46..49.
    const std::uint32_t crc = BlockCrc(expected46.data(), 46);
    EXPECT_EQ(
        Built(50),
        Concat({expected46,
                {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8),
                 static_cast<std::uint8_t>(crc >> 16), static_cast<std::uint8_t>(crc >> 24)}}));

    // An all-zero block: its CRC sits at 46..49, least significant byte first.
    image.calibration = CalibrationBlock{};
    ASSERT_EQ(Build(152), 50);
    EXPECT_EQ(Bytes(buffer.begin() + 46, buffer.begin() + 50), (Bytes{0x3F, 0x01, 0xEF, 0x28}));
    const std::uint8_t zeros[46] = {};
    // Pins BlockCrc itself to a known value, so a change in the CRC function shows here and not
    // only as a mismatch between builder and decoder.
    EXPECT_EQ(BlockCrc(zeros, 46), 0x28EF013Fu);
}

TEST_F(CommandSetTest, IdentityReplyIsStoredWithTheTailOnlyWhenItArrived)
{
    // Every field distinct, so a swap of two neighbours shows.
    const Bytes reply = {0xFE, 0x26, 0x77, 5, 6, 2, 14, 0x21, 0x09, 0x11, 0x22, 0x33, 7, 8, 9};
    // Fields start at byte 1, and byte 0 lands in none of the checked fields.
    ASSERT_EQ(Decode(0, reply), 0);
    const DeviceIdentity& id = image.identity;
    EXPECT_EQ(id.manufacturerId, 0x26);
    EXPECT_EQ(id.deviceType, 0x77);
    EXPECT_EQ(id.requestPreambles, 5);
    EXPECT_EQ(id.universalRev, 6);
    EXPECT_EQ(id.deviceRev, 2);
    EXPECT_EQ(id.softwareRev, 14);
    EXPECT_EQ(id.hardwareRev, 0x21);
    EXPECT_EQ(id.deviceFlags, 0x09);
    EXPECT_EQ(Bytes(id.deviceId, id.deviceId + 3), (Bytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(Bytes(id.identityTail, id.identityTail + 3), (Bytes{7, 8, 9}));

    // An older gauge stops after the device id: the tail keeps what it held.
    Bytes older(reply.begin(), reply.begin() + 12);
    // Byte 9 is the first device id byte. Changing it proves that each of the lengths 12, 13 and
    // 14 was decoded, while the tail, which needs all 15 bytes, keeps 7 8 9.
    older[9] = 0x44;
    for (int length : {12, 13, 14})
    {
        ASSERT_EQ(Decode(0, older, length), 0) << length;
        EXPECT_EQ(id.deviceId[0], 0x44);
        EXPECT_EQ(Bytes(id.identityTail, id.identityTail + 3), (Bytes{7, 8, 9})) << length;
    }
}

TEST_F(CommandSetTest, RequestPreamblesAreCappedSoEveryRequestFits)
{
    struct Case
    {
        std::uint8_t received;
        std::uint8_t stored;
    };
    for (const Case& c : {Case{3, 3}, Case{20, 20}, Case{40, 40}, Case{41, 40}, Case{255, 40}})
    {
        // A 12-byte reply is the shortest accepted identity reply; only byte 3, the preamble
        // count, is set.
        Bytes reply(12, 0);
        reply[3] = c.received;
        ASSERT_EQ(Decode(0, reply), 0);
        EXPECT_EQ(image.identity.requestPreambles, c.stored) << int(c.received);
        // Preambles (stored + 1), delimiter, long address, command, count, 50 data, check.
        EXPECT_LE(image.identity.requestPreambles + 1 + 1 + 5 + 2 + kMaxRequestDataBytes + 1, 100);
    }
}

TEST_F(CommandSetTest, TextReplies)
{
    Bytes message(24);
    // 32 characters fit in the 24 message bytes, four characters to every three bytes.
    PackAscii("HELLO GAUGE                     ", 24, message.data());
    ASSERT_EQ(Decode(12, message), 0);
    EXPECT_EQ(MessageText(image), "HELLO GAUGE                     ");

    Bytes tag(6), descriptor(12);
    PackAscii("LT-101  ", 6, tag.data());
    PackAscii("DISPLACER TANK 3", 12, descriptor.data());
    // Tag of 6 bytes holding 8 characters, descriptor of 12 bytes holding 16 characters, then day,
    // month and a year counted from 1900, so 5, 3, 125 reads back as 5.03.2025: 6 + 12 + 3 = 21
    // bytes.
    ASSERT_EQ(Decode(13, Concat({tag, descriptor, {5, 3, 125}})), 0);
    EXPECT_EQ(TagText(image), "LT-101  ");
    EXPECT_EQ(DescriptorText(image), "DISPLACER TANK 3");
    EXPECT_EQ(DateText(image.date), "5.03.2025");
}

TEST_F(CommandSetTest, FinalAssemblyNumberArrivesMostSignificantFirst)
{
    ASSERT_EQ(Decode(16, {0x12, 0x34, 0x56}), 0);
    EXPECT_EQ(FinalAssemblyNumberValue(image), 0x123456u);
    EXPECT_EQ(image.finalAssemblyNumber[0], 0x56); // held least significant first
    EXPECT_EQ(image.finalAssemblyNumber[2], 0x12);

    // A gauge without the command answers with less than three bytes: the request is
    // done (identification must not repeat it for ever) and the number stays as it was.
    for (int length : {0, 2})
    {
        ASSERT_EQ(Decode(16, {0x77, 0x88, 0x99}, length), 0) << length;
        EXPECT_EQ(FinalAssemblyNumberValue(image), 0x123456u) << length;
    }
}

TEST_F(CommandSetTest, FloatReplies)
{
    ASSERT_EQ(Decode(151, FloatBytes({100.5f, 200.25f, 3, 4, 21.5f, 6})), 0);
    EXPECT_EQ(image.live.strainCode, 100.5f);
    EXPECT_EQ(image.live.tempCode, 200.25f);
    EXPECT_EQ(image.live.liveValue3, 3);
    EXPECT_EQ(image.live.liveValue4, 4);
    EXPECT_EQ(image.live.temperature, 21.5f);
    EXPECT_EQ(image.live.liveValue6, 6);

    // Seven floats in DeviceParams field order, 28 bytes, the same layout the 158 build produces
    // from params.
    ASSERT_EQ(Decode(159, FloatBytes({50, 1200, 600, 998.5f, 1.2f, 4000, 3000})), 0);
    const DeviceParams& p = image.params;
    EXPECT_EQ(p.displacerDiameter, 50);
    EXPECT_EQ(p.displacerMass, 1200);
    EXPECT_EQ(p.displacerLength, 600);
    EXPECT_EQ(p.liquidDensity, 998.5f);
    EXPECT_EQ(p.gasDensity, 1.2f);
    EXPECT_EQ(p.level0Weight, 4000);
    EXPECT_EQ(p.level100Weight, 3000);
}

TEST_F(CommandSetTest, CalibrationBlockIsStoredOnlyWithAMatchingCrc)
{
    image.calibration = SampleBlock();
    // The good reply is the builder's own 50-byte frame, so the decoder is tested as the builder's
    // inverse. The image's block is then cleared so that a store shows.
    ASSERT_EQ(Build(152), 50);
    const Bytes good = Built(50);
    image.calibration = CalibrationBlock{};

    Bytes flipped = good;
    // A bit flipped in the float area breaks the CRC. The snapshot proves that no field was
    // written before the refusal.
    flipped[20] ^= 0x04;
    const auto before = Snapshot(image);
    EXPECT_EQ(Decode(153, flipped), 1);
    EXPECT_EQ(Snapshot(image), before);

    ASSERT_EQ(Decode(153, good), 0);
    // Stored field by field: building the request again gives the same bytes.
    buffer.fill(kSentinel);
    ASSERT_EQ(Build(152), 50);
    EXPECT_EQ(Built(50), good);
    EXPECT_EQ(image.calibration.K2, 3.25e-6f);
    EXPECT_EQ(image.calibration.pointCount, 12);
}

TEST_F(CommandSetTest, PointReplyGoesToTheIndexItCarries)
{
    // The first byte picks the point: 7 fills points[7] and leaves its neighbour at zero.
    ASSERT_EQ(Decode(155, Concat({{7}, FloatBytes({11, 22, 33, 0})})), 0);
    EXPECT_EQ(image.points[7].strainCode, 11);
    EXPECT_EQ(image.points[7].tempCode, 22);
    EXPECT_EQ(image.points[7].weight, 33);
    EXPECT_EQ(image.points[6].strainCode, 0);

    ASSERT_EQ(Decode(155, Concat({{39}, FloatBytes({1, 2, 3, 4})})), 0);
    EXPECT_EQ(image.points[39].pointReserved, 4);

    const auto before = Snapshot(image);
    // Index 40 is one past the last point held (39 was accepted above), so the reply is refused
    // and the image is unchanged.
    EXPECT_EQ(Decode(155, Concat({{40}, FloatBytes({1, 2, 3, 4})})), 1);
    EXPECT_EQ(Snapshot(image), before);
}

TEST_F(CommandSetTest, ShortRepliesAreRefusedAndFullOnesAccepted)
{
    struct Case
    {
        std::uint8_t command;
        int minimum;
    };
    // Each minimum matches a layout above: identity without its tail, 24 message bytes, 6 + 12 + 3
    // for tag, descriptor and date, six floats, the 50-byte block, an index plus four floats, and
    // seven floats.
    const Case cases[] = {{0, 12}, {12, 24}, {13, 21}, {151, 24}, {153, 50}, {155, 17}, {159, 28}};
    image.calibration = SampleBlock();
    ASSERT_EQ(Build(152), 50);
    const Bytes block = Built(50);
    for (const Case& c : cases)
    {
        EXPECT_EQ(MinimumReplyLength(c.command), c.minimum);
        // Command 153 needs a real block with a valid CRC; filler bytes would be refused by the
        // CRC check in the full-length case instead of being accepted.
        Bytes data = (c.command == 153) ? block : Bytes(static_cast<std::size_t>(c.minimum), 1);

        const auto before = Snapshot(image);
        EXPECT_EQ(Decode(c.command, data, c.minimum - 1), 1) << int(c.command);
        EXPECT_EQ(Decode(c.command, data, 0), 1) << int(c.command);
        EXPECT_EQ(Snapshot(image), before) << int(c.command);

        EXPECT_EQ(Decode(c.command, data, c.minimum), 0) << int(c.command);
    }
}

TEST_F(CommandSetTest, MessageTextIsTrimmedPaddedAndPacked)
{
    struct Case
    {
        std::string text;
        std::string packed;
    };
    const std::string blanks32(32, ' ');
    // Text is trimmed of whitespace at both ends, upper-cased, then cut or blank-padded to 32
    // characters. Each character outside the packable set becomes one '?', and a whole UTF-8
    // sequence or a stray byte counts as one character.
    const Case cases[] = {
        {"  ab  ", "AB" + std::string(30, ' ')},
        {"", blanks32},
        {" \t\r\n ", blanks32},
        {"\tlevel 1\n", "LEVEL 1" + std::string(25, ' ')},
        {std::string(40, 'x') + "END", std::string(32, 'X')},
        {"Уровень 5", "??????? 5" + std::string(23, ' ')}, // one '?' per letter
        {"a\x01"
         "b",
         "A?B" + std::string(29, ' ')},
        {"\xFF"
         "z",
         "?Z" + std::string(30, ' ')}, // stray byte
        {"€x", "?X" + std::string(30, ' ')},
        {"😀", "?" + std::string(31, ' ')},
        {std::string(31, 'y') + "Ж", std::string(31, 'Y') + "?"},
        {"q" + std::string(32, 'r') + "Ж", "Q" + std::string(31, 'R')},
        // Beyond the packed range: sent as '?', never folded into [ \\ ] ^ or @.
        {"{a|b}~`", "?A?B???" + std::string(25, ' ')},
    };
    for (const Case& c : cases)
    {
        PackMessageText(image.message, c.text);
        EXPECT_EQ(MessageText(image), c.packed) << c.text;
    }
    for (const char* packable : {"LEVEL 1", "tank 3: ok!", "A_B@C[D]^\\"})
        EXPECT_TRUE(MessageIsPackable(packable)) << packable;
    for (const char* lost : {"a{b", "|", "}", "~", "`", "Ж", "a\x01"})
        EXPECT_FALSE(MessageIsPackable(lost)) << lost;

    PackMessageText(image.message, "new text");
    ASSERT_EQ(Build(17), 24);
    EXPECT_EQ(Built(24), Bytes(image.message, image.message + kMessageBytes));
}

TEST(DeviceImage, OpenDefaultsResetIdentityAndFirstLiveReadingsOnly)
{
    DeviceImage image;
    image.identity.softwareRev = 17;
    image.identity.identityTail[1] = 9;
    image.live = {1, 2, 3, 4, 5, 6};
    image.params.gasDensity = 1.5f;
    // The defaults set manufacturer, type, preamble count and device id, and zero the strain code,
    // the temperature code and liveValue3. Revisions, the tail, the later live values and the
    // parameters keep what they held.
    ApplyOpenDefaults(image);

    EXPECT_EQ(image.identity.manufacturerId, 0xE0);
    EXPECT_EQ(image.identity.deviceType, 0xE1);
    EXPECT_EQ(image.identity.requestPreambles, 5);
    EXPECT_EQ(Bytes(image.identity.deviceId, image.identity.deviceId + 3),
              (Bytes{0x01, 0x92, 0x05}));
    EXPECT_EQ(image.identity.softwareRev, 17);
    EXPECT_EQ(image.identity.identityTail[1], 9);
    EXPECT_EQ(image.live.strainCode, 0);
    EXPECT_EQ(image.live.tempCode, 0);
    EXPECT_EQ(image.live.liveValue3, 0);
    EXPECT_EQ(image.live.liveValue4, 4);
    EXPECT_EQ(image.live.temperature, 5);
    EXPECT_EQ(image.params.gasDensity, 1.5f);
}
} // namespace

// Which requests change the gauge (never given up after refusals) and which stay queued when
// the reads are dropped: every command the program sends, and the numbers around the range.
TEST(HartCommandKinds, WritesAndWhatADropOfReadsKeeps)
{
    struct Case
    {
        int command;
        bool write;
        bool keptOnDrop;
    };
    // Every write is checked, but only the calibration block, point, parameter and begin-point
    // writes survive a drop of reads. The polling-address and message writes do not, and 150, 161
    // and 162 are neither writes nor kept.
    const Case cases[] = {
        {HartCommand::ReadUniqueIdentifier, false, false},
        {HartCommand::WritePollingAddress, true, false},
        {HartCommand::ReadMessage, false, false},
        {HartCommand::ReadTagDescriptorDate, false, false},
        {HartCommand::ReadTransducerInfo, false, false},
        {HartCommand::ReadDeviceInfo, false, false},
        {HartCommand::ReadFinalAssemblyNumber, false, false},
        {HartCommand::WriteMessage, true, false},
        {150, false, false},
        {HartCommand::ReadLiveReadings, false, false},
        {HartCommand::WriteCalibrationBlock, true, true},
        {HartCommand::ReadCalibrationBlock, false, false},
        {HartCommand::WriteCalibrationPoint, true, true},
        {HartCommand::ReadCalibrationPoint, false, false},
        {HartCommand::WriteDeviceParams, true, true},
        {HartCommand::ReadDeviceParams, false, false},
        {HartCommand::BeginPointWrites, true, true},
        {161, false, false},
        {162, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        const auto command = static_cast<std::uint8_t>(c.command);
        EXPECT_EQ(HartCommand::IsWriteCommand(command), c.write);
        EXPECT_EQ(HartCommand::IsKeptWhenReadsDropped(command), c.keptOnDrop);
    }
}
