/*
 * Merges `--unit` and `--description` with what the logger holds. The order matters: AddTo before
 * parsing, Check after it, and Resolve only once Check has returned an empty text, since Check is
 * what converts the unit text into the number Resolve uses.
 */
#include "CliLoggerIdentity.h"

#include "logger/records/ConfigurationList.h"
#include "util/NumberText.h"

void TCliLoggerIdentity::AddTo(TCliArgs& args) {
    args.Value("--unit",
               [this](const std::string& v) {
                   // Kept as typed and judged later in Check. The callback holds `this`, so the
                   // object must outlive the parse.
                   FUnitText = v, FUnitGiven = true;
                   return std::string();
               })
        .Value("--description", [this](const std::string& v) {
            FDescription = v, FDescriptionGiven = true;
            return std::string();
        });
}

std::string TCliLoggerIdentity::Check(int lowest, const std::string& rangeText) {
    if (FUnitGiven && (!TryStrToInt(FUnitText, FUnit) || FUnit < lowest || FUnit > 255))
        return rangeText + " (--unit " + FUnitText + ")";
    if (FDescriptionGiven && FDescription.size() > 11)
        return "--description: '" + FDescription + "' is longer than 11 characters";
    return "";
}

void TCliLoggerIdentity::Resolve(const TLoggerHeader& own, int& number, std::string& description) const {
    uint8_t ownNumber = 0;
    TDatStrList ignored;
    std::string ownDescription;
    OrmExtractDatFile(own, ownNumber, ignored, ownDescription);
    number = FUnitGiven ? FUnit : ownNumber;
    description = FDescriptionGiven ? FDescription : ownDescription;
}
