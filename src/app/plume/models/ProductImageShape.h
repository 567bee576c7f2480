#pragma once

// How dish pictures are cut: "rectangle" in the design record, anything else square.
enum class ProductImageShape { rectangle, square };
