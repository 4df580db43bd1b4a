/*
 * Reaches the Qt widget behind each element. The form's native window is taken to be a QtWindow,
 * and a control's native part must be a QtWidgetHolder. The typed accessors cast that widget,
 * without any check, to the Qt class of their element. Only the dynamic_cast checks anything: it
 * throws std::bad_cast when the control's native part is not a widget holder.
 */
#include "QtAccess.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/THIButton.h"
#include "app/THIComboBox.h"
#include "app/THIEdit.h"
#include "app/THIImage.h"
#include "app/THILabel.h"
#include "app/THIProgressBar.h"
#include "app/THISimpleForm.h"
#include "app/qt/QtPictureBox.h"
#include "app/qt/QtWindow.h"

QWidget* qtWidget(const THISimpleForm& form) { return static_cast<QtWindow&>(form.native()).widget(); }

QWidget* qtWidget(const THIControl& control) {
  return dynamic_cast<const QtWidgetHolder&>(control.native()).widget();
}

QPushButton* qtButton(const THIButton& button) { return static_cast<QPushButton*>(qtWidget(button)); }
QLineEdit* qtEdit(const THIEdit& edit) { return static_cast<QLineEdit*>(qtWidget(edit)); }
QComboBox* qtComboBox(const THIComboBox& list) { return static_cast<QComboBox*>(qtWidget(list)); }
QLabel* qtLabel(const THILabel& label) { return static_cast<QLabel*>(qtWidget(label)); }
QProgressBar* qtProgressBar(const THIProgressBar& bar) { return static_cast<QProgressBar*>(qtWidget(bar)); }

const QImage& qtPicture(const THIImage& image) {
  return static_cast<QtPictureBox*>(qtWidget(image))->picture();
}
