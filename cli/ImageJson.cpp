/*
 * Builds the parts of a command's JSON that report what is missing or refused. UnreadParts lists,
 * by output name, the printed parts this connection did not read. RefusalsJson turns refused
 * writes into an array of objects.
 */
#include "cli/ImageJson.h"

#include <QJsonArray>

#include <initializer_list>

namespace dorvane::cli
{

std::vector<std::string> UnreadParts(const link::ImageParts& read, const link::DeviceImage& image,
                                     const PrintedParts& printed)
{
    std::vector<std::string> unread;
    // check adds a whole group at once, since one read flag covers tag, descriptor and date
    // together.
    const auto check = [&unread](bool wasRead, std::initializer_list<const char*> names)
    {
        if (!wasRead)
            unread.insert(unread.end(), names.begin(), names.end());
    };
    if (printed.identification)
    {
        check(read.identity, {"identity"});
        check(read.message, {"message"});
        check(read.tagDescriptorDate, {"tag", "descriptor", "date"});
        check(read.finalAssemblyNumber, {"finalAssemblyNumber"});
    }
    else if (printed.message)
    {
        // The message is checked on its own only when the identification is not printed, so it is
        // never listed twice.
        check(read.message, {"message"});
    }
    if (printed.params)
        check(read.params, {"params"});
    if (printed.calibration)
    {
        check(read.calibration, {"calibration"});
        // Points count as read only when the block was read, because their number comes from the
        // image's pointCount.
        check(read.calibration && read.PointsRead(image.calibration.pointCount), {"points"});
    }
    return unread;
}

QJsonArray RefusalsJson(const std::vector<link::WriteRefusal>& refusals)
{
    QJsonArray array;
    for (const link::WriteRefusal& r : refusals)
    {
        QJsonObject refusal{{"command", r.command}, {"responseCode", r.code}};
        // A negative index is left out of the object.
        if (r.index >= 0)
            refusal.insert("index", r.index);
        array.append(refusal);
    }
    return array;
}

} // namespace dorvane::cli
