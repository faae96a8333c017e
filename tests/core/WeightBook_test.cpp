// The register of reference weights in its file, and the tolerance and interval in the
// settings: read back as written; a file that makes no sense is refused whole, with why.

#include "core/SettingsStore.h"
#include "core/WeightBook.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace dorvane::calib;
using namespace dorvane::core;

namespace
{
// Tests the file that holds the register of reference weights and their ties to buttons, and the
// tolerance and calibration interval kept in the settings file. Each test gets its own temporary
// folder: Path names a file in it, and Write puts the given text into that file. WriteWeightBook
// and ReadWeightBook must give back the book unchanged. A file that makes no sense must be refused
// with an error naming the cause, and must leave the book empty.
class WeightBookFile : public ::testing::Test
{
protected:
    QString Path(const char* name = "weights.json") const { return dir.filePath(name); }
    // ASSERT_TRUE here leaves only Write, not the calling test, which then goes on to read
    // whatever file is there.
    void Write(const QString& path, const char* text) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The folder is removed with the fixture after each test, so no file from one test is seen by
    // the next.
    QTemporaryDir dir;
};
} // namespace

TEST_F(WeightBookFile, WrittenWholeAndReadBack)
{
    WeightBook book;
    book.weights.weights = {{"Г-5к", 5000, WeightClass::F2, "0520/25", {2026, 11, 30}},
                            {"Г-500", 500, WeightClass::E2, "", {}}};
    // The ties pair a button and a number of grams with weight ids; TiedTo(11, 5500) must give
    // back both ids in the order written.
    book.ties = {{10, 5000, {"Г-5к"}}, {11, 5500, {"Г-5к", "Г-500"}}};
    std::string error;
    ASSERT_TRUE(WriteWeightBook(Path(), book, error)) << error;
    WeightBook read;
    ASSERT_TRUE(ReadWeightBook(Path(), read, error)) << error;
    ASSERT_EQ(read.weights.weights.size(), 2u);
    const ReferenceWeight& w = read.weights.weights[0];
    EXPECT_EQ(w.id, "Г-5к");
    EXPECT_EQ(w.nominal, 5000);
    EXPECT_EQ(w.weightClass, WeightClass::F2);
    EXPECT_EQ(w.certificate, "0520/25");
    EXPECT_EQ(w.validUntil, (CalendarDate{2026, 11, 30}));
    EXPECT_FALSE(read.weights.weights[1].validUntil.IsSet());
    EXPECT_EQ(read.TiedTo(11, 5500), (std::vector<std::string>{"Г-5к", "Г-500"}));
    EXPECT_TRUE(read.TiedTo(12, 6000).empty());

    WeightBook none;
    // A missing file counts as success and gives an empty book.
    ASSERT_TRUE(ReadWeightBook(Path("absent.json"), none, error)) << "no file: an empty book";
    EXPECT_TRUE(none.weights.weights.empty());
}

TEST_F(WeightBookFile, NonsenseIsRefusedWhole)
{
    struct Case
    {
        const char* text;
        const char* said;
    };
    // The second field is a part of the text that the error message must contain.
    const Case cases[] = {
        {"{", "не JSON"},
        {R"({"weights": [{"id": "Г-1", "nominal": 1000, "class": "F3"}]})", "класс «F3»"},
        {R"({"weights": [{"id": "Г-1", "nominal": 1000, "class": "F1", "validUntil": "2027-13-01"}]})",
         "«2027-13-01» не дата"},
        {R"({"weights": [{"id": "Г-1", "nominal": -1, "class": "F1"}]})", "номинал"},
        {R"({"weights": [{"nominal": 1000, "class": "F1"}]})", "без обозначения"},
        {R"({"ties": [{"button": 20, "grams": 1000, "weights": "Г-1"}]})", "без номера кнопки"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Write(Path(), c.text);
        WeightBook book;
        // The weight put in beforehand must be gone after the refusal: a refused file leaves
        // neither the old contents nor any part of the new ones.
        book.weights.weights.push_back({"старая", 1, WeightClass::M1, "", {}});
        std::string error;
        EXPECT_FALSE(ReadWeightBook(Path(), book, error));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_TRUE(book.weights.weights.empty());
    }
}

TEST_F(WeightBookFile, ToleranceAndIntervalInTheSettings)
{
    const SettingsStore store(Path("settings.ini"));
    // Nothing has been written yet, so the defaults come back.
    EXPECT_EQ(ReadTolerance(store).mode, Tolerance::kDefaultMode);
    EXPECT_EQ(ReadTolerance(store).value, Tolerance::kDefaultValue);
    EXPECT_EQ(ReadCalibrationInterval(store), kDefaultCalibrationInterval);

    ASSERT_TRUE(WriteTolerance(store, {Tolerance::Mode::Grams, 2.5, true}));
    ASSERT_TRUE(WriteCalibrationInterval(store, 24));
    const Tolerance read = ReadTolerance(store);
    EXPECT_EQ(read.mode, Tolerance::Mode::Grams);
    EXPECT_EQ(read.value, 2.5);
    EXPECT_TRUE(read.guardBand);
    EXPECT_EQ(ReadCalibrationInterval(store), 24);

    // Values that make no sense give the defaults, never a tolerance of nothing.
    store.WriteSettingText(kToleranceValue, "-1");
    // The text is written directly, past the typed writers, as a hand-edited file would hold it.
    store.WriteSettingText(kCalibrationIntervalValue, "1e9");
    EXPECT_EQ(ReadTolerance(store).mode, Tolerance::kDefaultMode);
    EXPECT_EQ(ReadTolerance(store).value, Tolerance::kDefaultValue);
    EXPECT_EQ(ReadCalibrationInterval(store), kDefaultCalibrationInterval);
}
