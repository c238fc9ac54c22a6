// The question after a classic search that no engine answered.
#include <QMessageBox>
#include <QPushButton>

#include "ui/dialogs.h"

namespace wd {

// Returns the box unshown, so the caller has to open it and act on the button pressed.
// WA_DeleteOnClose makes the box free itself once closed, so the pointer must not be used after
// that.
QMessageBox* switch_question(QWidget* parent) {
  auto* box = new QMessageBox(parent);
  box->setObjectName(QStringLiteral("switch_question"));
  box->setWindowTitle(QStringLiteral("No search engine answered"));
  box->setIcon(QMessageBox::Question);
  box->setText(QString::fromUtf8(kSwitchQuestion));
  QPushButton* go = box->addButton(QString::fromUtf8(kSwitchButton), QMessageBox::AcceptRole);
  go->setObjectName(QStringLiteral("switch_and_search"));
  QPushButton* later = box->addButton(QString::fromUtf8(kNotNowButton), QMessageBox::RejectRole);
  later->setObjectName(QStringLiteral("not_now"));
  box->setDefaultButton(go);
  // Escape and the title bar's close button count as pressing this one.
  box->setEscapeButton(later);
  box->setWindowModality(Qt::WindowModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  return box;
}

}  // namespace wd
