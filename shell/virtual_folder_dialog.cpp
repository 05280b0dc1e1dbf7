/*
 * A modal dialog that asks for one virtual folder title. The OK button follows the edit's text,
 * and accept() stores the trimmed title before closing, so title() stays empty unless the dialog
 * was accepted with some non-blank text.
 */
#include "shell/virtual_folder_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace lintaro {

DlgVirtualFolder::DlgVirtualFolder(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Virtual Folder"));
  edit_ = new QLineEdit(this);
  // The edit itself stops typing and pasting beyond kMaxTitleLength characters.
  edit_->setMaxLength(kMaxTitleLength);
  edit_->setMinimumWidth(260);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setDefault(true);
  // Accepted goes to the override rather than QDialog::accept, so the blank check also covers the
  // OK button.
  connect(buttons, &QDialogButtonBox::accepted, this, &DlgVirtualFolder::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(edit_, &QLineEdit::textChanged, this, &DlgVirtualFolder::UpdateOkButton);

  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Title:"), edit_);
  form->addRow(buttons);
  edit_->setFocus();
  // Called once here so that OK starts disabled for the empty edit.
  UpdateOkButton();
}

void DlgVirtualFolder::UpdateOkButton() {
  ok_->setEnabled(!edit_->text().trimmed().isEmpty());
}

void DlgVirtualFolder::accept() {
  // Enter in the edit reaches here even while OK is disabled: a blank title keeps the
  // dialog open.
  const QString trimmed = edit_->text().trimmed();
  if (trimmed.isEmpty()) return;
  title_ = trimmed;
  QDialog::accept();
}

}  // namespace lintaro
