#pragma once

// The import's texts for the user, in English, ready for the translation context "BrokerImport".

#include <QCoreApplication>
#include <QString>

namespace vantory::broker {

inline QString importText(const char* text) {
  return QCoreApplication::translate("BrokerImport", text);
}

}  // namespace vantory::broker
