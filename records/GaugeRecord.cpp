/*
 * Fills in where and when a record was read, from the clock, the build's version string and the
 * installed profile. Also lists the record parts a connection left unread, and formats a gauge's
 * device id.
 */
#include "records/GaugeRecord.h"

#include "core/Profile.h"
#include "dorvane_version.h"
#include "records/RecordFields.h"

#include <QDateTime>

#include <initializer_list>

namespace dorvane::records
{

RecordOrigin OriginNow(const std::string& port, std::uint32_t pollingAddress)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The time is local with its offset from UTC, so records saved in different zones still order
    // correctly.
    return {DORVANE_VERSION_STRING,
            now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString(), port,
            pollingAddress, core::InstalledProfile().Simulated()};
}

std::vector<std::string> RecordPartsUnread(const link::ImageParts& read,
                                           const link::DeviceImage& image)
{
    std::vector<std::string> unread;
    const auto check = [&unread](bool wasRead, std::initializer_list<const char*> names)
    {
        if (!wasRead)
            unread.insert(unread.end(), names.begin(), names.end());
    };
    check(read.identity, {"identity"});
    check(read.message, {"message"});
    check(read.tagDescriptorDate, {"tag", "descriptor", "date"});
    check(read.finalAssemblyNumber, {"finalAssemblyNumber"});
    check(read.params, {"params"});
    check(read.calibration, {"calibration"});
    // The points count as read only if the block was read, its pointCount fits kPointCapacity, and
    // the first pointCount points were read. A count above the capacity marks them unread even
    // when all the points were read.
    check(read.calibration && image.calibration.pointCount <= link::kPointCapacity &&
              read.PointsRead(image.calibration.pointCount),
          {"points"});
    return unread;
}

std::string GaugeIdText(const link::DeviceIdentity& identity)
{
    // The three device id bytes as hex text.
    return HexBytes(identity.deviceId, 3);
}

} // namespace dorvane::records
