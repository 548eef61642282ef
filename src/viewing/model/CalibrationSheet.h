#pragma once
// "Copy For Excel" on the sensor page: the current sensor's calibration sheet as
// tab-separated text (rows separated by CR LF, cells by TAB, numbers in the
// general format with 15 significant digits), and the folder the calibration
// certificate is saved in.

#include <filesystem>
#include <string>

class TOrmSensor;

// The calibration sheet of a sensor. The adjustment and the inversion columns
// are filled when the sensor records them and are three empty cells each
// otherwise, so every row of the top block has the same number of cells. The
// point rows run until the first position where the point is incomplete and
// neither averaging list has a reading.
std::string CalibrationSheetText(const TOrmSensor& sensor);

// "Cals/<year>" in the program folder, where calibration certificates go.
std::filesystem::path CalibrationCertificateFolder(const std::filesystem::path& programFolder,
                                                   int year);
