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
// fill-time --config FILE.dat [--memory SIZE]: the fill-time window's three lines.
int CliFillTime(int argc, char** argv);
// project pack DIR --out FILE.ppf | project unpack FILE.ppf --into DIR [--name NAME]
// | project list | create NAME DIR | activate NAME | remove NAME --yes.
int CliProject(int argc, char** argv);
// project list|create|activate|remove (CliProjects.cpp), called by CliProject.
int CliProjects(int argc, char** argv);
// calibration-sheet FILE.sen [--out FILE]: the sensor's calibration sheet text.
int CliCalibrationSheet(int argc, char** argv);
// export FILE.prn|FILE.lsf --tidy [--out FILE.csv]: the readings as a tidy CSV.
int CliExport(int argc, char** argv);
// ports [--search] [--port PORT]...: serial ports, and where a logger answers.
int CliPorts(int argc, char** argv);

// Logger commands (CliLoggerSession.h): ADDRESS is the address-bar text.
// status ADDRESS [--json]: the Status page's texts, or header and clock as one JSON object.
int CliStatus(int argc, char** argv);
// read-sensors ADDRESS --out FILE.sff: the notepad's sensor format.
int CliReadSensors(int argc, char** argv);
// write-sensors ADDRESS --format FILE.sff: a sensor format into the notepad.
int CliWriteSensors(int argc, char** argv);
// set-clock ADDRESS [--time YYYY-MM-DDTHH:MM:SS]: the logger's clock.
int CliSetClock(int argc, char** argv);
// preset ADDRESS [--accumulator K=V]... [--strobe P]: accumulators 1-5 and the strobe counter.
int CliPreset(int argc, char** argv);
// jumpstart ADDRESS --config FILE.dat [...]: a configuration file sent to the logger.
int CliJumpstart(int argc, char** argv);
// download ADDRESS --project DIR: the whole site visit into a project.
int CliDownload(int argc, char** argv);
// cmt ADDRESS --out FILE.cmt [--size SIZE]: complete memory transfer.
int CliCmt(int argc, char** argv);
// restart ADDRESS --yes: restarts the logger.
int CliRestart(int argc, char** argv);
// program ADDRESS --config FILE.dat --yes | --save FILE.dat: the programming page.
int CliProgram(int argc, char** argv);
// aux-power on|off ADDRESS: continuous or switched sensor power.
int CliAuxPower(int argc, char** argv);
// notepad read|write|clear ADDRESS: the logger's notepad.
int CliNotepad(int argc, char** argv);
// admin-notepad read|write ADDRESS [--log]: the administrator notepad or its log.
int CliAdminNotepad(int argc, char** argv);
// sensors clear ADDRESS --yes: the sensor information removed from the notepad.
int CliSensors(int argc, char** argv);
// phonebook list | call NAME | call --all --project DIR: the phone book and its calls.
int CliPhonebook(int argc, char** argv);
// cell-modem read|write ADDRESS: the site's cellular modem.
int CliCellModem(int argc, char** argv);
// radio-wake ADDRESS: wakes the remote end of a radio link.
int CliRadioWake(int argc, char** argv);
// firmware ADDRESS --file FILE --yes: new firmware, the configuration restored.
int CliFirmware(int argc, char** argv);
// open FILE: a file opened by its type as the window opens it.
int CliOpen(int argc, char** argv);
// set-value PROJECT --sensor NAME --value V (--reading R | --address ADDRESS): the wizards.
int CliSetValue(int argc, char** argv);
// calibrate voltage|group ADDRESS ...: live voltages and the group calibration.
int CliCalibrate(int argc, char** argv);
// run LIST.cll --project DIR: a command list through the command queue.
int CliRun(int argc, char** argv);
// chart FILE --out PICTURE [...]: a data file's chart as PNG, JPEG, BMP or PDF
// (not in the build without widgets).
int CliChart(int argc, char** argv);
