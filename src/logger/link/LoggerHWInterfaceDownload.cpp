// Memory into RAW text: the single-memory download, backload, joining sectors,
// partial downloads and the reader behind the complete memory transfer.
#include "logger/link/LoggerHWInterface.h"

int TLoggerHWInterface::GetPrimaryHeaderForRawDownload(int&, int&, int, int, TRawFileStrings&, int&) { return crUnknown; }
int TLoggerHWInterface::DownloadLogger(TRawFileStrings&, const TLoggerHeader&) { return crUnknown; }
int TLoggerHWInterface::BackloadLogger(TRawFileStrings&, const TRawFileStrings&, const TLoggerHeader&) { return crUnknown; }
bool TLoggerHWInterface::WritePartialDownload(const TBytes&, TRawFileStrings&, std::string&, int) { return false; }
void TLoggerHWInterface::ConvertFirstLineOfRawFileToHeader(const std::string&, TLoggerHeader&) {}
void TLoggerHWInterface::AddRawStrings(TRawFileStrings&, const TRawFileStrings&, int) {}
void TLoggerHWInterface::AppendRawDataLines(const TBytes&, TRawFileStrings&) {}
int TLoggerHWInterface::DownloadKV4RAWFile(const std::string&, int, int, int, TRawFileStrings&, int, int) { return crUnknown; }
