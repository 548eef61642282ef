#pragma once
// Sub-commands of orvane-cli, one file each (Cli<Name>.cpp). A command gets the
// arguments from its own name on (argv[0] is the command name) and returns the
// program's exit status: 0 done, 1 failed, 2 wrong arguments. Output goes to
// standard output, messages to standard error.

// raw-info FILE.raw: the logger summary of a RAW download.
int CliRawInfo(int argc, char** argv);
// process RAW --out-dir DIR [...]: RAW download to PRN, CSV, MIN, MAX, AVG, TBZ.
int CliProcess(int argc, char** argv);
// site info FILE.lsf | site extract FILE.lsf --out-dir DIR: site file contents.
int CliSite(int argc, char** argv);
// project pack DIR --out FILE.ppf | project unpack FILE.ppf --into DIR [--name NAME].
int CliProject(int argc, char** argv);
