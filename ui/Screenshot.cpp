// SPDX-License-Identifier: MIT
#include "ui/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>

#include "media/FileIo.h"
#include "media/IoError.h"
#include "media/Png.h"

namespace lurak::ui {

QByteArray PicturePng(const std::array<uint8_t, 8192>& frame, int scale) {
  const std::vector<uint8_t> png = lurak::EncodePng(lurak::ScreenPicture(frame, scale));
  return QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
}

QString ScreenshotName(const QDate& date, int number) {
  return QStringLiteral("lurak-%1-%2.png")
      .arg(date.toString(QStringLiteral("yyyy-MM-dd")))
      .arg(number, 3, 10, QLatin1Char('0'));
}

QString SaveScreenshot(const QString& folder, const QByteArray& png, const QDate& date) {
  // The next number after the highest of the date's names in the folder;
  // a name taken meanwhile moves on to the next.
  const QString prefix = QStringLiteral("lurak-%1-").arg(date.toString(QStringLiteral("yyyy-MM-dd")));
  const QRegularExpression numbered(QStringLiteral("^%1(\\d{1,9})\\.png$").arg(QRegularExpression::escape(prefix)));
  int highest = 0;
  for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
    const QRegularExpressionMatch match = numbered.match(name);
    if (match.hasMatch()) highest = std::max(highest, match.captured(1).toInt());
  }
  for (int number = highest + 1; number < 1000000000; ++number) {
    const QString path = QDir(folder).filePath(ScreenshotName(date, number));
    if (lurak::CreateNewFile(QFile::encodeName(path).toStdString(), png.constData(), static_cast<size_t>(png.size())))
      return path;
  }
  throw lurak::IoErrorFromErrno(EEXIST);
}

}  // namespace lurak::ui
