// SPDX-License-Identifier: MIT
#include "ui/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lurak::ui {

bool InstallCroatian(QCoreApplication& app) {
  const QLocale croatian(QLocale::Croatian, QLocale::Croatia);
  QLocale::setDefault(croatian);
  // Owned by the application, since installTranslator takes no ownership and the translator must
  // outlive this call.
  auto* translator = new QTranslator(&app);
  if (!translator->load(croatian, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace lurak::ui
