#pragma once
// The Qt widgets behind the window's elements, for tests, the benchmark and the demo, which drive
// and inspect them as a user's input and Qt's own state.

class QComboBox;
class QImage;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class THIButton;
class THIComboBox;
class THIControl;
class THIEdit;
class THIImage;
class THILabel;
class THIProgressBar;
class THISimpleForm;

QWidget* qtWidget(const THISimpleForm& form);
QWidget* qtWidget(const THIControl& control);
QPushButton* qtButton(const THIButton& button);
QLineEdit* qtEdit(const THIEdit& edit);
QComboBox* qtComboBox(const THIComboBox& list);
QLabel* qtLabel(const THILabel& label);
QProgressBar* qtProgressBar(const THIProgressBar& bar);
const QImage& qtPicture(const THIImage& image);
