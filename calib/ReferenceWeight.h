#pragma once

// The technician's reference weights: their accuracy classes and maximum permissible errors,
// the register of the weights at hand, and what a weight button's weights add up to.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane::calib
{

// The accuracy classes of weights the register accepts.
enum class WeightClass
{
    E2,
    F1,
    F2,
    M1,
    M2,
    M3,
};

inline constexpr WeightClass kWeightClasses[] = {WeightClass::E2, WeightClass::F1,
                                                 WeightClass::F2, WeightClass::M1,
                                                 WeightClass::M2, WeightClass::M3};

// "E2", "F1", ...
const char* WeightClassName(WeightClass weightClass);
// The class named (letters in either case, blanks around allowed); nullopt for any other text.
std::optional<WeightClass> WeightClassFromName(std::string_view name);

// The maximum permissible error (+-, grams) of a weight of this nominal value (grams) and
// class, from the table of the international recommendation for weights (nominal values 1 mg
// to 5000 kg in the 1-2-5 series). A nominal value between two of the table takes the larger
// one's error. nullopt where the table gives none (a class not made for that value, a value
// outside the table, not a finite number above 0).
std::optional<double> MaximumPermissibleError(double nominalGrams, WeightClass weightClass);

// A calendar date; year 0 for none.
struct CalendarDate
{
    int year = 0;
    int month = 0;
    int day = 0;

    bool IsSet() const { return year != 0; }
    // "2027-03-31"; "" when not set.
    std::string Iso() const;
    // From "2027-03-31"; nullopt for anything else or a date that does not exist.
    static std::optional<CalendarDate> FromIso(std::string_view text);
    friend bool operator<(const CalendarDate& a, const CalendarDate& b);
    friend bool operator==(const CalendarDate& a, const CalendarDate& b) = default;
};

// The date months later (the day kept, or the month's last day when it has fewer days).
CalendarDate AddMonths(const CalendarDate& date, int months);

// One weight of the register.
struct ReferenceWeight
{
    std::string id;               // what is marked on it or on its case: "Г-10к-1"
    double nominal = 0;           // grams
    WeightClass weightClass = WeightClass::M1;
    std::string certificate;      // number of its calibration certificate
    CalendarDate validUntil;      // the certificate's last valid day

    // Its certificate's last valid day is before day.
    bool ExpiredOn(const CalendarDate& day) const { return validUntil < day; }
};

// The weights at hand.
struct WeightRegister
{
    std::vector<ReferenceWeight> weights;

    const ReferenceWeight* Find(std::string_view id) const;
};

// What a set of the register's weights hung together makes: the sum of their nominal values
// and of their maximum permissible errors (added linearly: the errors of one maker's set may
// go the same way). A weight unknown to the register, or with no error for its class, leaves
// the set without a known error.
struct WeightSet
{
    std::vector<std::string> ids;      // as asked for
    std::vector<const ReferenceWeight*> weights; // those found, in the same order
    std::vector<std::string> unknown;  // ids the register does not hold
    std::vector<std::string> expired;  // ids whose certificate ran out before the work's day
    double nominal = 0;                // grams, of the weights found
    std::optional<double> mpe;         // grams; nullopt when any weight's error is unknown

    // Every weight found, each with its error, none expired.
    bool Traceable() const { return !ids.empty() && unknown.empty() && expired.empty() && mpe; }
};

WeightSet ResolveWeights(const WeightRegister& weightRegister, const std::vector<std::string>& ids,
                         const CalendarDate& workDay);

// "Г-1+Г-2" into its ids ("Г-1", "Г-2"): split at '+', blanks around each trimmed, empty parts
// dropped.
std::vector<std::string> SplitWeightIds(std::string_view text);
// The ids joined with "+".
std::string JoinWeightIds(const std::vector<std::string>& ids);

} // namespace dorvane::calib
