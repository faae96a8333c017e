// The simulated gauge driven over its pseudo-terminal with hand-built request frames.

#include "GaugeLine.h"

#include "link/Encodings.h"
#include "sim/GaugePhysics.h"
#include "sim/SimulatedGauge.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unistd.h>

using namespace dorvane::link;
using namespace dorvane::sim;

namespace
{
// Fixture that starts a fresh simulated gauge for each test and opens a GaugeLine on the slave
// path the gauge reports. The gauge is declared before line, so the gauge is built first and the
// line is closed before the gauge is destroyed.
class GaugeOnLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SlavePath is read only after Start succeeds. A fatal failure here ends SetUp with
        // LastError in the message, so no test body runs with a null line.
        ASSERT_TRUE(gauge.Start()) << gauge.LastError();
        line = std::make_unique<GaugeLine>(gauge.SlavePath());
        ASSERT_TRUE(line->IsOpen());
    }

    // Sends a long-frame request and returns its reply, which must be well formed.
    ParsedReply Ask(std::uint8_t command, const Bytes& data = {})
    {
        // Transact writes the request and waits for one parsed reply. If none comes, Ask returns a
        // default ParsedReply, so the caller's own checks fail rather than read a reply that is
        // not there.
        auto reply = line->Transact(LongRequest(command, data));
        EXPECT_TRUE(reply.has_value()) << "no reply to " << int(command);
        if (!reply)
            return {};
        EXPECT_TRUE(reply->checkByteOk);
        // A long-frame reply must carry delimiter 0x86, echo the fixture's five-byte long address
        // and the command, and count two bytes beyond its data. For example, 24 message bytes must
        // come with a byteCount of 26.
        EXPECT_EQ(reply->delimiter, 0x86);
        EXPECT_EQ(reply->address, Bytes(kTestLongAddress, kTestLongAddress + 5));
        EXPECT_EQ(reply->command, command);
        EXPECT_EQ(reply->byteCount, reply->data.size() + 2);
        return *reply;
    }

    SimulatedGauge gauge;
    std::unique_ptr<GaugeLine> line;
};

// Builds the 50 data bytes of a calibration-block write. There are six header bytes (point count
// 5, then 1 and 60, then day 16, month 12 and year 126, as the CRC test reads them back), ten
// four-byte floats at offsets 6 to 45, and a CRC over the first 46 bytes.
Bytes BlockRequest(bool spoilCrc)
{
    Bytes data = {5, 1, 60, 16, 12, 126};
    // Float order is maxDiscrepancy, blockReserved, K0 to K4 and three aux values. The eighth
    // float therefore lands at offset 6 + 4 × 7 = 34, where the field-position test expects
    // -1.2025950.
    for (float v :
         {0.25f, 0.0f, -100.0f, 0.75f, 2e-7f, -1e-6f, 0.125f, -1.2025950f, 0.138728f, -7.9578e-5f})
    {
        const Bytes f = FloatBytes(v);
        data.insert(data.end(), f.begin(), f.end());
    }
    std::uint8_t crc[4];
    // With spoilCrc, XOR with 0x100 flips one bit of the CRC's second byte. The block CRC then
    // fails while the frame's own check byte is still computed over the spoilt bytes and stays
    // right.
    UInt32ToBytesLsbFirst(BlockCrc(data.data(), 46) ^ (spoilCrc ? 0x100u : 0u), crc);
    data.insert(data.end(), crc, crc + 4);
    return data;
}
} // namespace

// A short frame carries a single address byte, 0x80 for polling address 0. Data bytes 1 to 14
// follow the identity fields in order, so byte 6 is the software revision in tenths (14 is 1.4)
// and bytes 9 to 11 are the device id.
TEST_F(GaugeOnLine, Command0InAShortFrameAnswersWithTheIdentity)
{
    auto reply = line->Transact(ShortRequest(0, 0));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->checkByteOk);
    EXPECT_GE(reply->preambles, 4);
    EXPECT_EQ(reply->delimiter, 0x06);
    EXPECT_EQ(reply->address, Bytes{0x80});
    EXPECT_EQ(reply->command, 0);
    EXPECT_EQ(reply->responseCode, 0);
    ASSERT_EQ(reply->data.size(), 15u);
    const Bytes expected = {0xE0, 0xE1, 5};
    EXPECT_EQ(Bytes(reply->data.begin() + 1, reply->data.begin() + 4), expected);
    EXPECT_GE(reply->data[6], 14) << "firmware below 1.4";
    EXPECT_EQ(Bytes(reply->data.begin() + 9, reply->data.begin() + 12), (Bytes{0x01, 0x92, 0x05}));
}

TEST_F(GaugeOnLine, ReadsCarryTheStoreInTheirLayouts)
{
    // The store is copied before any request, so each reply is compared with the values the gauge
    // held when the reads began.
    const DeviceImage image = gauge.Store().image;

    const ParsedReply message = Ask(12);
    EXPECT_EQ(message.data, Bytes(image.message, image.message + 24));

    const ParsedReply tag = Ask(13);
    // Command 13 packs tag (6 bytes), descriptor (12) and date as day, month, year (3), making 21
    // bytes.
    ASSERT_EQ(tag.data.size(), 21u);
    EXPECT_EQ(Bytes(tag.data.begin(), tag.data.begin() + 6), Bytes(image.tag, image.tag + 6));
    EXPECT_EQ(Bytes(tag.data.begin() + 6, tag.data.begin() + 18),
              Bytes(image.descriptor, image.descriptor + 12));
    EXPECT_EQ(Bytes(tag.data.begin() + 18, tag.data.end()),
              (Bytes{image.date.day, image.date.month, image.date.year}));

    const ParsedReply params = Ask(159);
    ASSERT_EQ(params.data.size(), 28u);
    EXPECT_EQ(FloatAt(params.data, 0), image.params.displacerDiameter);
    EXPECT_EQ(FloatAt(params.data, 24), image.params.level100Weight);

    const ParsedReply block = Ask(153);
    // The block is read as 6 header bytes, then floats from offset 6, so K0 sits at 6 + 4 × 2 = 14
    // and K4 at 6 + 4 × 6 = 30. The CRC in bytes 46 to 49 must match a CRC recomputed over the
    // first 46 bytes.
    ASSERT_EQ(block.data.size(), 50u);
    EXPECT_EQ(block.data[0], image.calibration.pointCount);
    EXPECT_EQ(FloatAt(block.data, 14), image.calibration.K0);
    EXPECT_EQ(FloatAt(block.data, 30), image.calibration.K4);
    EXPECT_EQ(UInt32FromBytesLsbFirst(block.data.data() + 46), BlockCrc(block.data.data(), 46));

    const ParsedReply point = Ask(155, {3});
    // A point reply is the echoed index byte followed by four floats, 1 + 16 = 17 bytes;
    // strainCode starts at 1 and weight at 9.
    ASSERT_EQ(point.data.size(), 17u);
    EXPECT_EQ(point.data[0], 3);
    EXPECT_EQ(FloatAt(point.data, 1), image.points[3].strainCode);
    EXPECT_EQ(FloatAt(point.data, 9), image.points[3].weight);

    const ParsedReply assembly = Ask(16);
    // Command 16 sends the final assembly number with its last array element first.
    EXPECT_EQ(assembly.data, (Bytes{image.finalAssemblyNumber[2], image.finalAssemblyNumber[1],
                                    image.finalAssemblyNumber[0]}));

    for (std::uint8_t command : {14, 15, 160})
        EXPECT_EQ(Ask(command).responseCode, 0) << int(command);
    // Commands 14, 15 and 160 need only a zero response code. An unknown command still gets a
    // well-formed reply, with code 64.
    EXPECT_EQ(Ask(99).responseCode, 64) << "unknown commands are not implemented";
}

// Every field at its own position and in its own byte order, with a store whose values all
// differ, so two fields swapped or a float sent least significant byte first cannot pass.
TEST_F(GaugeOnLine, EveryReplyFieldSitsAtItsPosition)
{
    GaugeStore store = gauge.Store();
    DeviceImage& image = store.image;
    // Fourteen identity bytes, all distinct, laid out as they must appear in reply bytes 1 to 14:
    // eight single-byte fields, then three device-id bytes, then three tail bytes.
    const std::uint8_t identity[] = {0x26, 0x27, 7,    5,    2, 15, 0x09,
                                     0x01, 0xA1, 0xA2, 0xA3, 4, 3,  2};
    DeviceIdentity& id = image.identity;
    std::uint8_t* idFields[] = {&id.manufacturerId, &id.deviceType, &id.requestPreambles,
                                &id.universalRev,   &id.deviceRev,  &id.softwareRev,
                                &id.hardwareRev,    &id.deviceFlags};
    for (int i = 0; i < 8; ++i)
        *idFields[i] = identity[i];
    std::copy(identity + 8, identity + 11, id.deviceId);
    std::copy(identity + 11, identity + 14, id.identityTail);
    // The seven parameters and the block's two otherwise unset floats are given distinct values.
    // SetNoise(0) keeps the live readings free of added noise, so they can be compared with tight
    // tolerances.
    image.params = {61, 4001, 1002, 998, 1.3f, 3990, 1170};
    image.calibration.maxDiscrepancy = 0.5f;
    image.calibration.blockReserved = 0.25f;
    image.points[2] = {9001.5f, 1401.25f, 2000.5f, 0.125f};
    gauge.SetStore(store);
    gauge.SetNoise(0);

    // The third argument of ShortRequest and LongRequest is the preamble count; here eight are
    // sent.
    auto reply = line->Transact(ShortRequest(0, 0, 8));
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->data.size(), 15u);
    // The first data byte must be 254, and every later byte must match the identity table exactly.
    EXPECT_EQ(reply->data[0], 254);
    EXPECT_EQ(Bytes(reply->data.begin() + 1, reply->data.end()), Bytes(identity, identity + 14));

    // After SetStore the long address is expected to be built from the new manufacturer id, device
    // type and device id. For that reason every later request goes to this address, not to
    // kTestLongAddress.
    const std::uint8_t newAddress[5] = {0x26, 0x27, 0xA1, 0xA2, 0xA3};
    auto ask = [&](std::uint8_t command, const Bytes& data = {})
    {
        auto r = line->Transact(LongRequest(command, data, 8, newAddress));
        EXPECT_TRUE(r && r->checkByteOk) << int(command);
        return r ? r->data : Bytes{};
    };

    const DeviceParams& p = image.params;
    const float params[] = {p.displacerDiameter, p.displacerMass, p.displacerLength,
                            p.liquidDensity,     p.gasDensity,    p.level0Weight,
                            p.level100Weight};
    const Bytes paramBytes = ask(159);
    ASSERT_EQ(paramBytes.size(), 28u);
    // Parameter i must sit at byte offset 4 × i, in the declared field order, from
    // displacerDiameter at 0 to level100Weight at 24.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(FloatAt(paramBytes, 4 * i), params[i]) << "parameter " << i;

    const CalibrationBlock& b = image.calibration;
    const Bytes block = ask(153);
    ASSERT_EQ(block.size(), 50u);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 6),
              (Bytes{b.pointCount, b.header1, b.header2, b.calibDay, b.calibMonth, b.calibYear}));
    const float blockFloats[] = {
        b.maxDiscrepancy, b.blockReserved, b.K0,       b.K1, b.K2, b.K3, b.K4,
        b.auxValue0,      b.auxValue1,     b.auxValue2};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(FloatAt(block, 6 + 4 * i), blockFloats[i]) << "block float " << i;
    EXPECT_EQ(FloatAt(block, 34), -1.2025950f) << "fixed value 0xBF99EEA2";
    const std::uint32_t crc = BlockCrc(block.data(), 46);
    // The CRC goes least significant byte first: its low byte is block[46] and its top byte is
    // block[49].
    EXPECT_EQ(block[46], crc & 0xFF) << "CRC least significant byte first";
    EXPECT_EQ(block[49], crc >> 24);

    const Bytes point = ask(155, {2});
    ASSERT_EQ(point.size(), 17u);
    EXPECT_EQ(point[0], 2);
    const DevicePoint& pt = image.points[2];
    const float pointFloats[] = {pt.strainCode, pt.tempCode, pt.weight, pt.pointReserved};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FloatAt(point, 1 + 4 * i), pointFloats[i]) << "point float " << i;

    // Command 151 returns six floats, in order: strain code, temperature code, weight, level,
    // temperature and loop current.
    const Bytes live = ask(151);
    ASSERT_EQ(live.size(), 24u);
    const float s = FloatAt(live, 0);
    const float t = FloatAt(live, 4);
    EXPECT_NEAR(t, GaugePhysics::TemperatureCode(gauge.Temperature()), 1e-3);
    // Weight rebuilt from the raw codes through GaugePhysics must agree within 0.05. The reply's
    // own weight, worked out from the stored coefficients, only has to agree within 0.5.
    EXPECT_NEAR(GaugePhysics::WeightAt(s, t), gauge.Weight(), 0.05);
    EXPECT_NEAR(FloatAt(live, 8), gauge.Weight(), 0.5) << "weight by the stored coefficients";
    // Level scales weight between level0Weight and level100Weight. With 3990 and 1170, a weight of
    // 2580 gives 100 × (2580 − 3990) / (1170 − 3990) = 50 %, so a heavier gauge here reads a lower
    // level.
    const double level = 100.0 * (gauge.Weight() - p.level0Weight) /
                         (static_cast<double>(p.level100Weight) - p.level0Weight);
    EXPECT_NEAR(FloatAt(live, 12), level, 0.05) << "level in percent";
    EXPECT_FLOAT_EQ(FloatAt(live, 16), static_cast<float>(gauge.Temperature()))
        << "the temperature is the fifth value";
    // The loop current maps 0 % to 4 and 100 % to 20; the 50 % example above gives 12.
    EXPECT_NEAR(FloatAt(live, 20), 4.0 + 0.16 * level, 0.01) << "loop current";
}

TEST_F(GaugeOnLine, LiveReadingsFollowWeightAndTemperature)
{
    gauge.SetWeight(1500);
    gauge.SetTemperature(25);
    const ParsedReply live = Ask(151);
    ASSERT_EQ(live.data.size(), 24u);
    const float s = FloatAt(live.data, 0);
    const float t = FloatAt(live.data, 4);
    // Only the strain and temperature codes are checked through the physics model. The reported
    // temperature must equal the set value exactly as a float.
    EXPECT_NEAR(GaugePhysics::WeightAt(s, t), 1500.0, 0.05);
    EXPECT_FLOAT_EQ(FloatAt(live.data, 16), 25.0f);
    EXPECT_NEAR(FloatAt(live.data, 8), 1500.0, 0.5) << "the gauge's own weight";

    gauge.SetWeight(3000);
    const float heavier = FloatAt(Ask(151).data, 0);
    // Doubling the weight, a 1500-gram step, must raise the strain code by more than 2000.
    EXPECT_GT(heavier, s + 2000) << "about two codes a gram";
}

TEST_F(GaugeOnLine, WritesAreKeptAndReadBack)
{
    Bytes params;
    const float values[] = {80, 5000, 1200, 850, 1.5f, 4990, 2100};
    for (float v : values)
    {
        const Bytes f = FloatBytes(v);
        params.insert(params.end(), f.begin(), f.end());
    }
    // Command 158 takes the seven floats in the same layout that 159 returns. The store is then
    // checked field by field, so values taken in the wrong order fail even when the read-back
    // bytes match.
    EXPECT_EQ(Ask(158, params).responseCode, 0);
    EXPECT_EQ(Ask(159).data, params);
    const DeviceParams held = gauge.Store().image.params;
    const float heldValues[] = {held.displacerDiameter, held.displacerMass, held.displacerLength,
                                held.liquidDensity,     held.gasDensity,    held.level0Weight,
                                held.level100Weight};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(heldValues[i], values[i]) << "parameter " << i << " taken from its position";

    Bytes message(24);
    // PackAscii turns the 32-character text into the 24 bytes that command 17 writes and command
    // 12 returns.
    PackAscii("TANK 7 NORTH                    ", 24, message.data());
    Ask(17, message);
    EXPECT_EQ(Ask(12).data, message);

    Bytes point = {7};
    for (float v : {12345.5f, 1400.0f, 2000.0f, 0.5f})
    {
        const Bytes f = FloatBytes(v);
        point.insert(point.end(), f.begin(), f.end());
    }
    // A point write is padded to 28 bytes. The read-back through 155 returns only the index and
    // the four floats, the first 17 bytes.
    point.resize(28, 0);
    EXPECT_EQ(Ask(154, point).responseCode, 0);
    EXPECT_EQ(Ask(155, {7}).data, Bytes(point.begin(), point.begin() + 17));
    const DevicePoint stored = gauge.Store().image.points[7];
    EXPECT_EQ(stored.strainCode, 12345.5f);
    EXPECT_EQ(stored.tempCode, 1400.0f);
    EXPECT_EQ(stored.weight, 2000.0f);
    EXPECT_EQ(stored.pointReserved, 0.5f);

    // Indexes run from 0 to 39, so index 40 is refused both by the point write and by the point
    // read.
    point[0] = 40;
    EXPECT_NE(Ask(154, point).responseCode, 0) << "index 40 is outside the 40 points";
    EXPECT_NE(Ask(155, {40}).responseCode, 0);
}

TEST_F(GaugeOnLine, CalibrationBlockIsStoredOnlyWithItsCrc)
{
    const CalibrationBlock before = gauge.Store().image.calibration;
    const Bytes spoilt = BlockRequest(true);
    // A block whose CRC does not match is refused with a nonzero code. K0 is compared with its
    // earlier value to show nothing was stored.
    EXPECT_NE(Ask(152, spoilt).responseCode, 0);
    EXPECT_EQ(gauge.Store().image.calibration.K0, before.K0) << "a refused block changes nothing";

    const Bytes good = BlockRequest(false);
    EXPECT_EQ(Ask(152, good).responseCode, 0);
    const CalibrationBlock after = gauge.Store().image.calibration;
    EXPECT_EQ(after.pointCount, 5);
    EXPECT_EQ(after.calibYear, 126);
    EXPECT_EQ(after.calibDay, 16);
    EXPECT_EQ(after.calibMonth, 12);
    EXPECT_EQ(after.maxDiscrepancy, 0.25f);
    EXPECT_EQ(after.K0, -100.0f);
    EXPECT_EQ(after.K1, 0.75f);
    EXPECT_EQ(after.K2, 2e-7f);
    EXPECT_EQ(after.K3, -1e-6f);
    EXPECT_EQ(after.K4, 0.125f);
    // The stored block is read back byte for byte, including the CRC this test computed itself.
    EXPECT_EQ(Ask(153).data, good) << "read back with the same bytes and CRC";
}

TEST_F(GaugeOnLine, PollingAddressMovesWithCommand6)
{
    // Command 6 with data byte 5 moves the polling address. The store must show it at once.
    const ParsedReply moved = Ask(6, {5});
    EXPECT_EQ(moved.responseCode, 0);
    EXPECT_EQ(gauge.Store().pollingAddress, 5);

    // The request to address 0 is sent without waiting. If the gauge answered it, that reply would
    // arrive first and the address check below would see 0x80 instead of 0x85.
    line->Send(ShortRequest(0, 0)); // the old address is silent now
    auto reply = line->Transact(ShortRequest(5, 0));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->address, Bytes{0x85}) << "the first reply is the one to address 5";
    // The ignored short frame is counted once in otherAddress.
    EXPECT_EQ(gauge.Counters().otherAddress, 1u);

    // Address 64 is refused and the earlier address 5 is kept.
    EXPECT_NE(Ask(6, {64}).responseCode, 0) << "addresses run 0..63";
    EXPECT_EQ(gauge.Store().pollingAddress, 5);
}

// Requests the gauge must not answer; each is followed by a good one, whose reply must be
// the first thing on the line.
TEST_F(GaugeOnLine, IgnoresWhatIsNotForIt)
{
    // otherId differs from the gauge's long address in its last byte only. badCheck flips the
    // lowest bit of the frame's final byte, its check byte.
    const std::uint8_t otherId[5] = {0xE0, 0xE1, 0x01, 0x92, 0x06};
    Bytes badCheck = LongRequest(12);
    badCheck.back() ^= 0x01;
    struct Case
    {
        const char* what;
        Bytes frame;
    } cases[] = {
        {"another long address", LongRequest(12, {}, 6, otherId)},
        {"a short frame for another command than 0", ShortRequest(0, 12)},
        {"another polling address", ShortRequest(1, 0)},
        {"too few preambles", LongRequest(12, {}, 4)},
        {"a wrong check byte", badCheck},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The log is cleared before each case, so exactly one logged request, the command 13,
        // shows that the bad frame was neither answered nor logged.
        gauge.ClearRequests();
        line->Send(c.frame);
        auto reply = line->Transact(LongRequest(13));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->command, 13);
        ASSERT_EQ(gauge.Requests().size(), 1u);
        EXPECT_EQ(gauge.Requests()[0].command, 13);
    }
    // Only the wrong-check-byte case is counted as a bad check byte. It is the last case, so the
    // clear inside the loop does not reset that count.
    EXPECT_EQ(gauge.Counters().badCheckBytes, 1u);
}

// Multidrop: each gauge of the line answers its own polling address and long address, and
// nobody answers an address no gauge has. A copy of the first gauge's identity at another
// polling address is one gauge answering at two addresses: a long frame gets one reply.
TEST_F(GaugeOnLine, SeveralGaugesShareTheLine)
{
    const std::uint8_t thirdId[5] = {0xE0, 0xE1, 0x01, 0x92, 0xA7};
    // AddGauge returns the new gauge's index: 1 for the gauge at polling address 3 and 2 for the
    // twin.
    EXPECT_EQ(gauge.AddGauge(OtherGaugeStore(3, {0x01, 0x92, 0xA7}, "LT-203", "TANK 3")), 1u);
    GaugeStore twin = gauge.Store();
    twin.pollingAddress = 5;
    EXPECT_EQ(gauge.AddGauge(twin), 2u);

    struct Case
    {
        std::uint8_t address;
        // The expected device id tells which gauge's identity answered: the twin reports the first
        // gauge's id from address 5.
        std::size_t gauge; // which gauge answers; 99: none
        Bytes deviceId;
    } cases[] = {
        {0, 0, {0x01, 0x92, 0x05}}, {1, 99, {}},  {3, 1, {0x01, 0x92, 0xA7}},
        {5, 2, {0x01, 0x92, 0x05}}, {63, 99, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.address));
        gauge.ClearRequests();
        line->Send(ShortRequest(c.address, 0));
        // When no reply is expected, Collect waits 500 instead of 3000, to keep the test short.
        const std::vector<ParsedReply> frames =
            ParseFrames(line->Collect(c.gauge == 99 ? 500 : 3000));
        if (c.gauge == 99)
        {
            EXPECT_TRUE(frames.empty());
            // Each unanswered address must leave otherAddress at 1, so ClearRequests has to reset
            // this counter as well as the log.
            EXPECT_EQ(gauge.Counters().otherAddress, 1u);
            continue;
        }
        ASSERT_EQ(frames.size(), 1u) << "only the addressed gauge answers";
        EXPECT_EQ(frames[0].address, Bytes{static_cast<std::uint8_t>(0x80 | c.address)});
        ASSERT_EQ(frames[0].data.size(), 15u);
        EXPECT_EQ(Bytes(frames[0].data.begin() + 9, frames[0].data.begin() + 12), c.deviceId);
        ASSERT_EQ(gauge.Requests().size(), 1u);
        // Each logged request records which gauge answered it.
        EXPECT_EQ(gauge.Requests()[0].gauge, c.gauge);
    }

    // Long frames: by long address; the twin's long address is the first gauge's.
    gauge.ClearRequests();
    line->Send(LongRequest(13, {}, 6, thirdId));
    std::vector<ParsedReply> frames = ParseFrames(line->Collect());
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].data.size(), 21u);
    const GaugeStore third = gauge.Gauges()[1];
    EXPECT_EQ(Bytes(frames[0].data.begin(), frames[0].data.begin() + 6),
              Bytes(third.image.tag, third.image.tag + 6));
    // Gauge 0 and the twin share the default long address. Only one reply comes, and the log
    // credits it to gauge 0, the first in the list.
    line->Send(LongRequest(12));
    frames = ParseFrames(line->Collect());
    ASSERT_EQ(frames.size(), 1u) << "one gauge, one reply";
    ASSERT_EQ(gauge.Requests().size(), 2u);
    EXPECT_EQ(gauge.Requests()[1].gauge, 0u);

    // Writes go to the addressed gauge's own store.
    ASSERT_TRUE(line->Transact(LongRequest(6, {9}, 6, thirdId)));
    EXPECT_EQ(gauge.Gauges()[1].pollingAddress, 9);
    EXPECT_EQ(gauge.Store().pollingAddress, 0);
    EXPECT_TRUE(line->Transact(ShortRequest(9, 0)));

    EXPECT_TRUE(gauge.RemoveGauge(1));
    // After gauge 1 is removed, the twin moves from index 2 to index 1, so removing index 2 fails.
    EXPECT_FALSE(gauge.RemoveGauge(2));
    line->Send(ShortRequest(9, 0));
    EXPECT_TRUE(line->Collect(500).empty()) << "taken off the line";
    EXPECT_TRUE(line->Transact(ShortRequest(5, 0))) << "the twin moved up and still answers";
    // RemoveAddedGauges leaves only the gauge the fixture started with.
    gauge.RemoveAddedGauges();
    EXPECT_EQ(gauge.Gauges().size(), 1u);
}

TEST_F(GaugeOnLine, KeepsTheSequenceOfRequests)
{
    // Command 0 goes as a short frame through Transact; the others go through Ask with their data.
    for (const auto& [command, data] :
         std::vector<std::pair<std::uint8_t, Bytes>>{{0, {}}, {13, {}}, {155, {2}}, {155, {3}}})
    {
        if (command == 0)
            ASSERT_TRUE(line->Transact(ShortRequest(0, 0)));
        else
            Ask(command, data);
    }
    const std::vector<ReceivedRequest> got = gauge.Requests();
    ASSERT_EQ(got.size(), 4u);
    // The index is -1 for requests without a point index, and the requested point index for
    // command 155.
    const std::pair<int, int> expected[] = {{0, -1}, {13, -1}, {155, 2}, {155, 3}};
    for (std::size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_EQ(got[i].command, expected[i].first);
        EXPECT_EQ(got[i].index, expected[i].second);
    }
}

// A gauge answering live readings for days inside the program keeps only the latest requests
// (at most 4096, 64 KiB); the counters go on counting them all.
TEST_F(GaugeOnLine, RequestLogKeepsOnlyTheLatest)
{
    // Silence keeps the gauge from writing replies, so the whole burst can be written in one Send
    // with no reply traffic in between.
    gauge.SetFault(GaugeFault::Silence, true); // no replies to wait for
    const std::size_t total = 10001;           // well over an hour of live readings
    const Bytes live = LongRequest(1);
    Bytes burst;
    // total − 1 copies of the command 1 request, followed by one distinct last request, so the
    // tail of the log can be told apart.
    for (std::size_t i = 0; i + 1 < total; ++i)
        burst.insert(burst.end(), live.begin(), live.end());
    const Bytes last = LongRequest(155, {7});
    burst.insert(burst.end(), last.begin(), last.end());
    line->Send(burst);
    // The test waits until all 10001 requests are counted, with a limit of 20000.
    ASSERT_TRUE(gauge.WaitForRequests(total, 20000));

    const std::vector<ReceivedRequest> got = gauge.Requests();
    // The log is capped at 4096 but must still hold at least 2048. The last entry must be the
    // distinct request, with the live request just before it.
    EXPECT_LE(got.size(), 4096u);
    EXPECT_GE(got.size(), 2048u);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().command, 155);
    EXPECT_EQ(got.back().index, 7);
    EXPECT_EQ(got[got.size() - 2].command, 1);
    EXPECT_EQ(gauge.Counters().requests, total);
}
// Each fault, armed for one reply, spoils the reply to a request in its own way; the next
// request is answered cleanly.
TEST_F(GaugeOnLine, FaultsSpoilOneReplyEach)
{
    // The unfaulted message is read once here and is used by the checks that expect a clean
    // payload.
    const Bytes cleanMessage = Ask(12).data;
    struct Case
    {
        GaugeFault fault;
        std::uint8_t command;
        Bytes data;
        // Each check gets the raw bytes collected after the faulted request. An ASSERT inside it
        // only leaves the lambda; the loop then carries on.
        std::function<void(const Bytes& raw)> check;
    };
    const std::vector<Case> cases = {
        {GaugeFault::WrongCheckByte,
         12,
         {},
         [](const Bytes& raw)
         {
             auto frames = ParseFrames(raw);
             ASSERT_EQ(frames.size(), 1u);
             EXPECT_FALSE(frames[0].checkByteOk);
         }},
        {GaugeFault::FlippedBit,
         12,
         {},
         [&](const Bytes& raw)
         {
             auto frames = ParseFrames(raw);
             ASSERT_EQ(frames.size(), 1u);
             EXPECT_FALSE(frames[0].checkByteOk);
             EXPECT_NE(frames[0].data, cleanMessage);
         }},
        {GaugeFault::CutReply,
         12,
         {},
         [](const Bytes& raw)
         {
             EXPECT_TRUE(ParseFrames(raw).empty()) << "no complete frame";
             EXPECT_GT(raw.size(), 5u);
         }},
        {GaugeFault::FewPreambles,
         12,
         {},
         [](const Bytes& raw)
         {
             auto frames = ParseFrames(raw);
             ASSERT_EQ(frames.size(), 1u);
             EXPECT_EQ(frames[0].preambles, 2);
             EXPECT_TRUE(frames[0].checkByteOk);
         }},
        {GaugeFault::ManyPreambles,
         12,
         {},
         [](const Bytes& raw)
         {
             auto frames = ParseFrames(raw);
             ASSERT_EQ(frames.size(), 1u);
             EXPECT_GT(frames[0].preambles, 20);
         }},
        {GaugeFault::BurstFrames,
         12,
         {},
         [&](const Bytes& raw)
         {
             auto frames = ParseFrames(raw);
             ASSERT_EQ(frames.size(), 2u);
             // BurstFrames puts an extra frame with delimiter 0x01 and a sound check byte ahead of
             // the normal reply.
             EXPECT_EQ(frames[0].delimiter, 0x01);
             EXPECT_TRUE(frames[0].checkByteOk);
             EXPECT_EQ(frames[1].data, cleanMessage);
         }},
        {GaugeFault::DoubleReply,
         12,
         {},
         [&](const Bytes& raw)
         {
             auto frames = ParseFrames(raw);
             ASSERT_EQ(frames.size(), 2u);
             EXPECT_EQ(frames[0].data, cleanMessage);
             EXPECT_EQ(frames[1].data, cleanMessage);
         }},
        {GaugeFault::WrongBlockCrc,
         153,
         {},
         [](const Bytes& raw)
         {
             auto frames = ParseFrames(raw);
             ASSERT_EQ(frames.size(), 1u);
             const Bytes& d = frames[0].data;
             ASSERT_EQ(d.size(), 50u);
             EXPECT_TRUE(frames[0].checkByteOk) << "the frame itself is sound";
             EXPECT_NE(UInt32FromBytesLsbFirst(d.data() + 46), BlockCrc(d.data(), 46));
         }},
        {GaugeFault::PointIndex40,
         155,
         {6},
         [](const Bytes& raw)
         {
             auto frames = ParseFrames(raw);
             ASSERT_EQ(frames.size(), 1u);
             ASSERT_FALSE(frames[0].data.empty());
             // Point 6 is requested, but the faulted reply reports index 40.
             EXPECT_EQ(frames[0].data[0], 40);
         }},
        {GaugeFault::LateReply,
         12,
         {},
         [&](const Bytes& raw)
         {
             auto frames = ParseFrames(raw);
             ASSERT_EQ(frames.size(), 1u) << "late, but whole";
             EXPECT_EQ(frames[0].data, cleanMessage);
         }},
        {GaugeFault::WrongAddress,
         12,
         {},
         [&](const Bytes& raw)
         {
             auto frames = ParseFrames(raw);
             ASSERT_EQ(frames.size(), 1u);
             EXPECT_TRUE(frames[0].checkByteOk) << "a sound frame, for a neighbour";
             EXPECT_EQ(frames[0].address, (Bytes{0xE0, 0xE1, 0x01, 0x92, 0x06}));
             EXPECT_EQ(frames[0].data, cleanMessage);
         }},
        {GaugeFault::DroppedReply, 12, {}, [](const Bytes& raw) { EXPECT_TRUE(raw.empty()); }},
        {GaugeFault::Silence, 12, {}, [](const Bytes& raw) { EXPECT_TRUE(raw.empty()); }},
        // Answered as done; the gauge keeps its message (checked below the loop).
        {GaugeFault::KeepsOldValues,
         17,
         Bytes(24, 0x55),
         [](const Bytes& raw)
         {
             auto frames = ParseFrames(raw);
             ASSERT_EQ(frames.size(), 1u);
             EXPECT_TRUE(frames[0].checkByteOk);
         }},
    };
    // One case per fault: adding a fault without adding a case here makes this assert fail.
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(kGaugeFaultCount));
    // The late delay of 300 stays inside the 3000 collection window, so LateReply is still seen
    // whole.
    gauge.SetLateReplyDelay(std::chrono::milliseconds(300));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(GaugeFaultName(c.fault)));
        // The fault is armed for a single reply. After that reply it must be inactive, and the
        // same request must then be answered cleanly.
        gauge.ArmFault(c.fault, 1);
        line->Send(LongRequest(c.command, c.data));
        const bool expectSilence =
            c.fault == GaugeFault::DroppedReply || c.fault == GaugeFault::Silence;
        c.check(line->Collect(expectSilence ? 500 : 3000));
        EXPECT_FALSE(gauge.FaultActive(c.fault));
        // KeepsOldValues answered command 17 as done; reading the message back shows the 0x55
        // bytes were not stored.
        if (c.fault == GaugeFault::KeepsOldValues)
        {
            EXPECT_EQ(Ask(12).data, cleanMessage) << "the write was not kept";
        }
        const ParsedReply clean = Ask(c.command, c.data);
        EXPECT_TRUE(clean.checkByteOk);
    }
}

TEST_F(GaugeOnLine, DroppedReplyStillCarriesOutTheWriteButSilenceDoesNot)
{
    // Request 1 is the command 6 write with no reply. Turning the fault off only after
    // WaitForRequests makes sure the gauge saw the write.
    gauge.SetFault(GaugeFault::DroppedReply, true);
    line->Send(LongRequest(6, {9}));
    ASSERT_TRUE(gauge.WaitForRequests(1, 3000));
    gauge.SetFault(GaugeFault::DroppedReply, false);
    EXPECT_TRUE(line->Transact(LongRequest(12))) << "answers again once the fault is off";
    // The polling address moved even though no reply came. The long frame for command 12 still
    // reaches the gauge by its long address.
    EXPECT_EQ(gauge.Store().pollingAddress, 9);

    gauge.SetFault(GaugeFault::Silence, true);
    line->Send(LongRequest(6, {3}));
    // Requests are counted across the whole test. The count of 3 is reached by the second write,
    // after the read in between.
    ASSERT_TRUE(gauge.WaitForRequests(3, 3000));
    gauge.SetFault(GaugeFault::Silence, false);
    EXPECT_TRUE(line->Transact(LongRequest(12)));
    // Under Silence the write to address 3 is not carried out, so the address stays at 9.
    EXPECT_EQ(gauge.Store().pollingAddress, 9);
}

TEST(SimulatedGaugeLife, LinkIsMadeAndRemovedAndStopEndsPromptly)
{
    // Start is given a path in the temp directory, which must exist while the gauge runs and be
    // gone after Stop.
    const std::string link = ::testing::TempDir() + "dorvane-sim-link";
    SimulatedGauge gauge;
    ASSERT_TRUE(gauge.Start(link)) << gauge.LastError();
    GaugeLine line(link);
    ASSERT_TRUE(line.IsOpen());
    // Pacing is switched on with 20, and the block read starts a paced reply, so Stop is called
    // while that reply is still being written.
    gauge.SetPacing(true, 20);
    line.Send(LongRequest(153)); // a paced reply is being written while the gauge stops
    ASSERT_TRUE(gauge.WaitForRequests(1, 3000));
    gauge.Stop();
    EXPECT_FALSE(gauge.IsRunning());
    // After Stop the slave path is cleared and access on the link fails.
    EXPECT_TRUE(gauge.SlavePath().empty());
    EXPECT_EQ(::access(link.c_str(), F_OK), -1) << "the link is removed";

    // Start with no argument works on a stopped gauge and gives a new slave path that answers
    // command 0.
    ASSERT_TRUE(gauge.Start()) << "a stopped gauge starts again";
    GaugeLine again(gauge.SlavePath());
    EXPECT_TRUE(again.Transact(ShortRequest(0, 0)));
}

TEST(SimulatedGaugeLife, PacedRepliesArriveWhole)
{
    SimulatedGauge gauge;
    // Pacing is set before Start; the 15-byte identity reply must still arrive as one complete
    // frame with a sound check byte.
    gauge.SetPacing(true, 5);
    ASSERT_TRUE(gauge.Start());
    GaugeLine line(gauge.SlavePath());
    auto reply = line.Transact(ShortRequest(0, 0));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->checkByteOk);
    EXPECT_EQ(reply->data.size(), 15u);
}
