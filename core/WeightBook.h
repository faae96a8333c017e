#pragma once

// The technician's reference weights and which of them each weight button of the calibration
// dialog stands for, kept in a file of their own beside the program's settings (weights.json).

#include "calib/ReferenceWeight.h"

#include <QString>

#include <string>
#include <vector>

namespace dorvane::core
{

// A weight button tied to the register's weights hung together for it: "Г-5к+Г-2к".
struct WeightTie
{
    int button = 0;     // 0..19, as the calibration settings number the weights
    double grams = 0;   // the button's weight when it was tied
    std::vector<std::string> ids;
};

struct WeightBook
{
    calib::WeightRegister weights;
    std::vector<WeightTie> ties; // one per tied button at most

    // The ids tied to this button while it stands for these grams; empty when the button is
    // not tied, or its weight was changed in the settings since (the tie no longer holds).
    std::vector<std::string> TiedTo(int button, double grams) const;
};

// "<the settings file's folder>/weights.json" of the installed profile.
QString WeightBookPath();

// An absent file is an empty book (true). Anything else that cannot be read whole (not JSON, a
// weight without an id, an unknown class, a date that is none) leaves book empty and says why
// in error (Russian), false.
bool ReadWeightBook(const QString& path, WeightBook& book, std::string& error);
// The whole file or nothing: written aside and put in place in one step.
bool WriteWeightBook(const QString& path, const WeightBook& book, std::string& error);

} // namespace dorvane::core
