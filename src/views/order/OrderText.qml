import QtQuick
import GuestScreen.Widgets

// A plain text in one of the design's text styles, one line being the style's line height.
// Under a fixed line height Qt still gives the last line its natural height; the negative
// bottom padding brings the box back to lines × line height, so rows stack as designed.
Text {
    property string styleKey: "small_2"
    // A text set against an edge below it (a tile's value) keeps its last line whole: its
    // glyphs would otherwise hang past that edge.
    property bool wholeLastLine: false
    // During a switch of design variant a key of the old variant can be asked for once.
    readonly property string knownKey: PlumeDesign.fonts[styleKey] !== undefined ? styleKey : "small"

    textFormat: Text.PlainText
    font: PlumeDesign.fonts[knownKey]
    lineHeightMode: Text.FixedHeight
    lineHeight: PlumeDesign.lineHeights[knownKey]

    // Set from the laid-out text, not bound to it: the padding's own relayout would read as a
    // binding loop. Neither the line count nor the content height depends on the padding.
    function fitLastLine() {
        const overhang = contentHeight - lineCount * lineHeight
        bottomPadding = overhang > 0 && !wholeLastLine ? -overhang : 0
    }
    onContentHeightChanged: fitLastLine()
    onLineCountChanged: fitLastLine()
    onLineHeightChanged: fitLastLine()
    onWholeLastLineChanged: fitLastLine()
}
