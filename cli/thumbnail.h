#pragma once

// corvane-convert thumbnail: a picture as file managers show it.
inline constexpr int MinThumbnailSize = 16;
inline constexpr int MaxThumbnailSize = 1024;
inline constexpr int DefaultThumbnailSize = 128;
