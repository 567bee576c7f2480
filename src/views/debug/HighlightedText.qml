import QtQuick

// Selectable plain text whose search matches ([start, length] pairs) sit on a red background.
TextEdit {
    id: field
    property var highlights: []
    property color highlightColor: "red"

    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    color: "white"
    font.family: "Roboto"

    function boxes() {
        const out = []
        if (!highlights || highlights.length === 0 || width <= 0)
            return out
        for (let i = 0; i < highlights.length; ++i) {
            const start = highlights[i][0]
            const end = Math.min(start + highlights[i][1], length)
            // The marks may arrive before the text they belong to.
            if (start >= end)
                continue
            let lineStart = positionToRectangle(start)
            let lineEnd = lineStart
            for (let p = start + 1; p <= end; ++p) {
                const r = positionToRectangle(p)
                if (r.y !== lineStart.y || p === end) {
                    const right = r.y === lineStart.y ? r.x : lineEnd.x + lineEnd.width
                    out.push({ x: lineStart.x, y: lineStart.y, w: Math.max(1, right - lineStart.x), h: lineStart.height })
                    lineStart = r
                }
                lineEnd = r
            }
        }
        return out
    }

    Repeater {
        model: field.boxes()
        delegate: Rectangle {
            required property var modelData
            objectName: "highlight"
            z: -1
            x: modelData.x
            y: modelData.y
            width: modelData.w
            height: modelData.h
            color: field.highlightColor
        }
    }
}
