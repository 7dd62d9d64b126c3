#include "RunningApp.h"

#include "res/ResourceIds.h"

void RunningApp::New() const {
    Command(ID_FILE_NEW);
}
void RunningApp::Open() const {
    Command(ID_FILE_OPEN);
}
void RunningApp::Unpack() const {
    Command(ID_FILE_UNPACK);
}
void RunningApp::Settings() const {
    Command(ID_OPTIONS_SETTINGS);
}
