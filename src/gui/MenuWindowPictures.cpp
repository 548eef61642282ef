/*
 * Builds three windows one after the other, fills them with sample content, and hands each to the
 * caller's `save` while it is visible. Each has its own block, so it is destroyed before the next
 * is made. They are opened with show() and not exec(), so no user is needed to close them.
 */
#include "MenuWindowPictures.h"

#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>

#include "FirmwareWindow.h"
#include "MainWindow.h"
#include "SectorChoiceDialog.h"
#include "SiteFileDialogs.h"

void SaveMenuWindowPictures(TMainWindow& window, const std::function<void(QWidget&, const std::string&)>& save) {
    {
        TFirmwareWindow firmware(window);
        firmware.SetFirmwareFile("/home/user/firmware/GV_4_21.s19");
        // The labels and the memo are looked up by object name and used without a null check, so
        // these names must match those set in the firmware window.
        firmware.findChild<QLabel*>("FirmwareAddressLabel")->setText("COM3");
        auto* memo = firmware.findChild<QPlainTextEdit*>("FirmwareOutputMemo");
        memo->setPlainText("COM3! 115200 /home/user/firmware/GV_4_21.s19\nErasing flash ... done\n"
                           "Programming 0xE000-0xFFFF ... done\nVerifying ... done");
        firmware.findChild<QLabel*>("FirmwareResultLabel")->setText("The firmware was changed");
        firmware.show();
        save(firmware, "firmware-window");
        firmware.hide();
    }
    {
        TSectorChoiceDialog sector(&window, 3);
        sector.show();
        save(sector, "sector-choice");
        sector.hide();
    }
    {
        const TFileDialogSetup dialogSetup =
            SiteOpenDialogSetup(window.Projects().Environment(), window.Projects().ActiveProjectPath);
        QFileDialog dialog(&window, dialogSetup.Title, dialogSetup.Folder, dialogSetup.Filter);
        // Qt's own dialog: the system's may not draw into a picture.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.resize(760, 460);
        dialog.show();
        save(dialog, "open-site-download");
        dialog.hide();
    }
}
