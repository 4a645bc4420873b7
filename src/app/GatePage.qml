import QtQuick
import QtQuick.Controls

Page {
    Label {
        anchors.centerIn: parent
        text: parent.title
        font.pixelSize: 32
    }
}
