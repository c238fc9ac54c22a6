// The program's bitmaps by number, from the compiled-in resources (":/bitmaps/<n>.png"):
// 1 wizard picture, 2 and 13 busy light, 3 browser symbol, 4-9 move arrows, 14 wizard button,
// 15 window background, 16 decoration, 17-19 and 21-25 activity indicator, 81-96 engine logos.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace wd {

// An empty pixmap for a number without a bitmap.
QPixmap bitmap(int n);
// The icon the window has when "wd.ico" cannot be read from the working folder.
QIcon builtin_icon();
// The readme's text as the resources hold it.
QByteArray builtin_readme();
// The readme the first run opens: "readme.txt" in the working folder, written from the
// resources when it is missing (a file already there is left as it is); in the temp folder when
// the working folder cannot take it. Empty when neither can.
QString readme_file();

}  // namespace wd
