// SPDX-License-Identifier: MIT
#include "ui/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <set>

#include "media/FileIo.h"
#include "media/IoError.h"
#include "media/Png.h"

namespace lurak::ui {

QByteArray PicturePng(const std::array<uint8_t, 8192>& frame, int scale) {
  const std::vector<uint8_t> png = lurak::EncodePng(lurak::ScreenPicture(frame, scale));
  return QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
}

QString ScreenshotName(const QDate& date, qint64 number) {
  return QStringLiteral("lurak-%1-%2.png")
      .arg(date.toString(QStringLiteral("yyyy-MM-dd")))
      .arg(number, 3, 10, QLatin1Char('0'));
}

QString SaveScreenshot(const QString& folder, const QByteArray& png, const QDate& date) {
  // The next number after the highest of the date's names in the folder; a
  // name taken meanwhile moves on to the next. Past the longest number the
  // names hold, the lowest number no name has.
  constexpr qint64 Longest = 999999999999999999;  // 18 digits
  const QString prefix = QStringLiteral("lurak-%1-").arg(date.toString(QStringLiteral("yyyy-MM-dd")));
  const QRegularExpression numbered(QStringLiteral("^%1(\\d{1,18})\\.png$").arg(QRegularExpression::escape(prefix)));
  std::set<qint64> taken;
  for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
    const QRegularExpressionMatch match = numbered.match(name);
    if (match.hasMatch()) taken.insert(match.captured(1).toLongLong());
  }
  const auto next = [&](qint64 after) {
    qint64 n = after < Longest ? after + 1 : 1;
    while (taken.count(n) != 0) n = n < Longest ? n + 1 : 1;
    return n;
  };
  qint64 number = next(taken.empty() ? 0 : *taken.rbegin());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const QString path = QDir(folder).filePath(ScreenshotName(date, number));
    if (lurak::CreateNewFile(QFile::encodeName(path).toStdString(), png.constData(), static_cast<size_t>(png.size())))
      return path;
    taken.insert(number);
    number = next(number);
  }
  throw lurak::IoErrorFromErrno(EEXIST);
}

}  // namespace lurak::ui
