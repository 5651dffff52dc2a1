#pragma once

// How like a picture a calculator picture looks, by two models of the
// eye. Resolved dots: each pixel weighed by its lightness (L*), as a
// person sees a calculator's pixels at arm's length or the viewer's
// enlarged views. Unresolved dots: each pixel's light (linear), as on
// print or a very fine screen. Under each, the SSIM of both pictures
// blurred a little, and the error both show through a model of the eye's
// contrast sensitivity, a different filter from the one the binary
// search works with.

#include <QImage>

#include <vector>

using Plane = std::vector<double>;

// The picture over white, each pixel as its light (0 to 1) or its L* / 100.
Plane LightPlane(const QImage &image);
Plane LightnessPlane(const QImage &image);

// SSIM with Gaussian windows (sigma 1.5) of both blurred by sigma 1.
double BlurredSsim(const Plane &a, const Plane &b, int width, int height);

// The root mean square of the difference seen through the eye's point
// spread for an exponential falloff of contrast sensitivity (Nasanen's),
// (1 + (r / rho)^2)^-3/2, rho 0.6 pixels: a calculator's 0.3 mm pixels
// at arm's length, about 23 pixels a degree. In the plane's units
// times 100 (L* for lightness); lower is closer.
double SeenError(const Plane &a, const Plane &b, int width, int height);

// The mean of a plane times 100: for lightness, the mean L*.
double MeanOf(const Plane &plane);

// The share of pixels unlike each of their eight neighbours (darker or
// lighter than mid-grey), of those with eight.
double LoneDotShare(const QImage &image);

// The share of pixels two pictures agree on (darker or lighter than mid-grey).
double SameShare(const QImage &a, const QImage &b);
