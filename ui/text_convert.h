// Texts between the session (bytes) and the controls (QString): typed text becomes UTF-8 bytes;
// bytes are shown as UTF-8 where they are valid UTF-8, else one character per byte (Latin-1).
#pragma once

#include <QString>
#include <QStringDecoder>
#include <string>

namespace wd {

inline QString to_q(const std::string& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string from_q(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace wd
