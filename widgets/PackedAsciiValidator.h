#pragma once

#include <QValidator>

namespace dorvane::widgets
{

// Lets through only what the gauge's packed-ASCII message can hold: letters are upper-cased as
// typed, anything else outside the packed set (lower-case-only signs, Cyrillic, ...) is refused.
class PackedAsciiValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

} // namespace dorvane::widgets
