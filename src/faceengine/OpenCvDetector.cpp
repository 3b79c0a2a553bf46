#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "surface/FaceEngine.h"

namespace {

// Faces are looked for in a picture at most this wide: plenty for faces worth
// following, and a 1080p frame is searched in a tenth of the time.
constexpr int searchWidth = 640;

class OpenCvDetector final : public FaceEngine::Detector {
public:
  explicit OpenCvDetector(cv::CascadeClassifier cascade) : cascade_(std::move(cascade)) {}

  std::vector<FaceBox> findFaces(const VideoFrame& frame) override {
    try {
      return search(frame);
    } catch (const std::exception&) {
      // A failed detection counts as no faces.
      return {};
    }
  }

private:
  std::vector<FaceBox> search(const VideoFrame& frame) {
    const cv::Mat picture(frame.height, frame.width, CV_8UC4, const_cast<std::uint8_t*>(frame.pixels.data()),
                          static_cast<std::size_t>(frame.stride));
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGRA2GRAY);
    if (grey.cols > searchWidth) {
      cv::Mat smaller;
      const double scale = static_cast<double>(searchWidth) / grey.cols;
      cv::resize(grey, smaller, cv::Size(), scale, scale, cv::INTER_AREA);
      grey = smaller;
    }
    std::vector<cv::Rect> found;
    // Six neighbours rather than OpenCV's three: the default cascade sees faces
    // in busy patterns, and a missed face costs less than a pan to nowhere.
    cascade_.detectMultiScale(grey, found, 1.1, 6, 0, cv::Size(32, 32));
    std::vector<FaceBox> faces;
    faces.reserve(found.size());
    const double width = grey.cols;
    const double height = grey.rows;
    for (const cv::Rect& box : found) {
      faces.push_back({box.x / width, box.y / height, box.width / width, box.height / height});
    }
    return faces;
  }

  cv::CascadeClassifier cascade_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) FaceEngine::Detector* velmora_face_engine_create_detector(
    const char* cascadeFile) {
  // The detection thread already keeps the search off the main thread, and
  // a look has a whole tick to answer: OpenCV's pool would only add the cost
  // of waking a dozen threads to the same work (about a fifth more CPU time
  // a look). The setting is OpenCV's, for the process; nothing else uses it.
  cv::setNumThreads(1);
  // OpenCV logs a missing file as an error; a missing cascade is only "no faces".
  std::error_code error;
  if (!std::filesystem::is_regular_file(cascadeFile, error)) return nullptr;
  cv::CascadeClassifier cascade;
  try {
    if (!cascade.load(cascadeFile)) return nullptr;
  } catch (const cv::Exception&) {
    return nullptr;
  }
  if (cascade.empty()) return nullptr;
  return std::make_unique<OpenCvDetector>(std::move(cascade)).release();
}
