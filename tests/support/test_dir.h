#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// A scratch directory removed with its contents at the end of the test.
class TestDir {
 public:
  TestDir() {
    char tmpl[] = "/tmp/vltestXXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TestDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string write(const std::string& name, const std::string& content) const {
    std::ofstream(file(name), std::ios::binary) << content;
    return file(name);
  }

 private:
  std::string path_;
};
