#pragma once
// The calibration certificate of a sensor as a PDF page we draw ourselves, and
// the sensor page's two calibration exports: the certificate ("To PDF", saved
// under "Cals/<year>" of the program folder) and the calibration sheet on the
// clipboard ("Copy For Excel").
//
// The certificate is a page of our own design: the sensor, its serial numbers,
// the calibration dates and who made it, the coefficients of the curve fit, the
// table of calibration points with the fitted value and the difference, the
// adjustment or inversion the sensor records, and the notes. When the program
// folder holds a template ("CalSheetTemplate.pdf"), its first page lies under
// every page of the certificate and ours is drawn inside its margins: 65 points
// from the left, 50 from the right and 40 from the top and the bottom.

#include <QImage>
#include <filesystem>
#include <string>

class QPainter;
class QWidget;
class TMessageSink;
class TOrmSensor;

// Draws certificate page `page` (from 0) into `painter`, whose window is the
// page in tenths of a millimetre (2100 x 2970, A4 portrait). The number of
// pages the certificate needs.
int DrawCalibrationCertificatePage(QPainter& painter, const TOrmSensor& sensor, int page);

// The name of the template in the program folder.
inline constexpr const char* CalibrationTemplateFileName = "CalSheetTemplate.pdf";

// The certificate as an A4 PDF written through a temporary file, on the first
// page of `templateFile` when one is named; false with `error` set when it cannot
// be written or the template cannot be read (an existing file is then unchanged).
bool WriteCalibrationCertificate(const TOrmSensor& sensor, const std::string& fileName,
                                 std::string& error, const std::filesystem::path& templateFile = {});

// The first page as a picture `width` pixels wide, on white.
QImage CalibrationCertificateImage(const TOrmSensor& sensor, int width);

// "To PDF": asks for the name in "Cals/<year>" of the program folder (created
// when missing), asks before replacing a file, writes the certificate and opens
// it in the system's PDF viewer.
void SaveCalibrationCertificate(QWidget* parent, const TOrmSensor& sensor,
                                const std::filesystem::path& programFolder, TMessageSink& messages);

// "Copy For Excel": the calibration sheet text on the clipboard.
void CopyCalibrationSheet(const TOrmSensor& sensor);

// The window's entries without a calibration page: asks for a sensor file
// (starting in `sensorFolder`) and hands it to one of the two above. A file
// that cannot be read is reported and nothing is written.
void CalibrationCertificateOfSensorFile(QWidget* parent, const std::filesystem::path& sensorFolder,
                                        const std::filesystem::path& programFolder,
                                        TMessageSink& messages);
void CalibrationSheetOfSensorFile(QWidget* parent, const std::filesystem::path& sensorFolder,
                                  TMessageSink& messages);
