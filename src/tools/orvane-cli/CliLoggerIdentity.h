#pragma once
// --unit N and --description TEXT of the commands that write a configuration into
// a logger (program, jumpstart): the logger keeps its own number and description
// unless they are given.

#include <string>

#include "CliArgs.h"
#include "logger/records/LoggerHeader.h"

class TCliLoggerIdentity {
public:
    // Adds both options to `args`.
    void AddTo(TCliArgs& args);
    // The error of a given number outside lowest..255 (`rangeText`, with the value) or a
    // description longer than the logger keeps; empty when both are fine.
    std::string Check(int lowest, const std::string& rangeText);
    // The number and description to write: the given ones, else the logger's own.
    void Resolve(const TLoggerHeader& own, int& number, std::string& description) const;

private:
    std::string FUnitText, FDescription;
    bool FUnitGiven = false, FDescriptionGiven = false;
    int FUnit = 0;
};
