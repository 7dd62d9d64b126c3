// A dialog on Qt itself instead of the framework: the layout check refuses it.
#include <QTimer>
