#pragma once

// The sheet of Avery 5160 address labels (US Letter, 3 across and 10 down)
// and where the label printout puts its grid on it. Centimetres from the
// sheet's top-left corner.

namespace tolva::print::avery5160 {

constexpr int kColumns = 3;
constexpr int kRows = 10;
constexpr double kLabelWidth = 2.625 * 2.54;
constexpr double kLabelHeight = 1.0 * 2.54;
constexpr double kLeftMargin = 0.1875 * 2.54;
constexpr double kTopMargin = 0.5 * 2.54;
constexpr double kColumnPitch = 2.75 * 2.54;
constexpr double kRowPitch = 1.0 * 2.54;

constexpr double labelLeft(int column) {
    return kLeftMargin + kColumnPitch * column;
}
constexpr double labelTop(int row) {
    return kTopMargin + kRowPitch * row;
}

// How far inside a label's edges its text is kept.
constexpr double kInset = 0.15;

// The printout's own grid (7 cm across, 2.6 cm down, the first line 0.7 cm
// below a row's corner) is placed with its corner here. Its columns run
// 0.15 mm a column wider than the labels, so the first column is the
// tightest on the left: 0.65 leaves 1.7 mm there. Its rows run 0.6 mm a row
// longer: the first line of row 0 at 1.5 cm stands 2.3 mm under its label's
// top, and the last line of row 9 still ends 2 mm above its label's bottom.
constexpr double kGridLeft = 0.65;
constexpr double kGridTop = 0.80;

} // namespace tolva::print::avery5160
