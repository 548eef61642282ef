#pragma once
// Files that belong together (the PRN, CSV, MIN ... of one processing, the member
// files and site file of one download) committed together: each is first written
// whole under a hidden name beside its target, and only when all are written are
// they renamed into place, one after the other. A transaction destroyed before
// Commit removes what it wrote, so a failure or a cancel half-way leaves the old
// files as they were and no temporaries behind.
//
//   TFileTransaction files;
//   files.Write(folder / "site.prn", prn);
//   files.Write(folder / "site.csv", csv);
//   if (cancelled) return;  // both temporaries are removed
//   files.Commit();

#include <filesystem>
#include <string_view>
#include <vector>

class TFileTransaction {
public:
    TFileTransaction() = default;
    ~TFileTransaction();
    TFileTransaction(const TFileTransaction&) = delete;
    TFileTransaction& operator=(const TFileTransaction&) = delete;

    // Writes `content` for `target` (through WriteFileAtomic) under a temporary
    // name in the target's folder; the target is not touched until Commit.
    // Throws std::runtime_error naming the target.
    void Write(const std::filesystem::path& target, std::string_view content);
    // A temporary path for `target`, with the target's extension, that a writer
    // of its own fills (a chart PDF); it is renamed over `target` at Commit.
    // Throws std::runtime_error.
    std::filesystem::path Reserve(const std::filesystem::path& target);

    // Renames every temporary over its target in the order they were written.
    // Throws std::runtime_error naming the target that could not be replaced;
    // the ones renamed before it stay, the rest are removed.
    void Commit();
    // Removes every temporary not yet renamed.
    void Discard();

    // The targets, in the order they were written.
    std::vector<std::filesystem::path> Targets() const;
    bool Empty() const { return FFiles.empty(); }

private:
    struct TPrepared {
        std::filesystem::path Target, Temporary;
    };
    std::vector<TPrepared> FFiles;
};
