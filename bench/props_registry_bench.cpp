// Floods of names: the property store reading n names that share one
// stored hash (and n plain ones beside them) as a name=value list and as
// XML attributes, and the registry store reading a key of n values from its
// file and writing one value into such a key. Each runs for n from 1,000 to
// 16,000; the fitted complexity shows the growth (linear or n log n, never
// quadratic). Beside them: XML text of n pieces joined into one run, a
// hive file of one key n levels deep read (refused past 512 levels) and a
// tree of such a key written, and a property path of n levels refused.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/props/props_node.h"
#include "core/props/props_text.h"
#include "core/props/props_xml.h"
#include "platform/registry/hive.h"
#include "platform/registry/hive_store.h"
#include "platform/registry/registry.h"

namespace {

// Names alike in the low byte of every unit, told apart by the high bytes.
std::u16string CollidingName(int64_t i) {
  return std::u16string(u"n") + char16_t((1 + i % 200) << 8 | 0x61) + char16_t((1 + i / 200) << 8 | 0x61);
}
std::u16string PlainName(int64_t i) {
  const std::string digits = std::to_string(i);
  return u"n" + std::u16string(digits.begin(), digits.end());
}

std::u16string Text(int64_t n, bool colliding, bool xml) {
  std::u16string text = xml ? u"<k-props" : u"";
  for (int64_t i = 0; i < n; ++i) {
    const std::u16string name = colliding ? CollidingName(i) : PlainName(i);
    text += xml ? u" " + name + u"='1'" : name + u"=1 ";
  }
  if (xml) text += u"/>";
  return text;
}

void BM_PropsNames(benchmark::State& state, bool colliding, bool xml) {
  const std::u16string text = Text(state.range(0), colliding, xml);
  for (auto _ : state) {
    XMLParse::XMLNodePtr node;
    XMLParse::CreatePropsNode(&node, u"k-props", nullptr, nullptr);
    const HRESULT hr = xml ? XMLParse::ParseXmlText(node, text.c_str())
                           : XMLParse::ApplyPropsSet(node, nullptr, text.c_str(), 0, false);
    if (FAILED(hr) || node->m_attrs.Count() != state.range(0)) state.SkipWithError("names lost");
    benchmark::DoNotOptimize(node.get());
  }
  state.SetComplexityN(state.range(0));
}

void BM_PropsCollidingList(benchmark::State& state) { BM_PropsNames(state, true, false); }
void BM_PropsCollidingXml(benchmark::State& state) { BM_PropsNames(state, true, true); }
void BM_PropsPlainList(benchmark::State& state) { BM_PropsNames(state, false, false); }
void BM_PropsPlainXml(benchmark::State& state) { BM_PropsNames(state, false, true); }

// A key of n values as a stored file's bytes.
std::vector<BYTE> KeyOfValues(int64_t n) {
  RegistryKey root;
  RegistryKey* key = root.MakeSubkeyPath({u"Software", u"Flood"});
  for (int64_t i = 0; i < n; ++i) {
    const DWORD v = static_cast<DWORD>(i);
    key->SetValue(PlainName(i), REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }
  return SerializeHive(root);
}

// Reading the stored file of a key with n values (what a process's first
// read of it does).
void BM_RegistryKeyLoad(benchmark::State& state) {
  const std::vector<BYTE> bytes = KeyOfValues(state.range(0));
  for (auto _ : state) {
    bool damaged = false;
    RegistryKey root = ParseHive(bytes.data(), bytes.size(), &damaged);
    if (damaged) state.SkipWithError("damaged");
    benchmark::DoNotOptimize(root.subkeys.data());
  }
  state.SetComplexityN(state.range(0));
}

// One write into a key that holds n values, through the store in a
// temporary directory (each write replaces the file, so its cost follows
// the file's size; nothing is read back).
void BM_RegistryWriteIntoKey(benchmark::State& state) {
  char pattern[] = "/tmp/zt_bench_registry_XXXXXX";
  if (!::mkdtemp(pattern)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string dir = pattern;
  ::setenv(kRegistryDirVariable, dir.c_str(), 1);
  {
    const std::vector<BYTE> bytes = KeyOfValues(state.range(0));
    FILE* f = std::fopen(RegistryHiveFile(RegistryRoot::CurrentUser).c_str(), "wb");
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Flood", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  DWORD round = 0;
  for (auto _ : state) {
    ++round;
    if (RegSetValueExW(key, u"changing", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&round), sizeof round) !=
        ERROR_SUCCESS)
      state.SkipWithError("write failed");
  }
  RegCloseKey(key);
  ::unsetenv(kRegistryDirVariable);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.SetComplexityN(state.range(0));
}

// XML whose content is n pieces of text around CDATA sections.
void BM_PropsXmlTextPieces(benchmark::State& state) {
  std::u16string text = u"<k-props a='1'>";
  for (int64_t i = 0; i < state.range(0); ++i) text += u"x<![CDATA[y]]>";
  text += u"</k-props>";
  for (auto _ : state) {
    XMLParse::XMLNodePtr node;
    XMLParse::CreatePropsNode(&node, u"k-props", nullptr, nullptr);
    if (FAILED(XMLParse::ParseXmlText(node, text.c_str()))) state.SkipWithError("not read");
    benchmark::DoNotOptimize(node.get());
  }
  state.SetComplexityN(state.range(0));
}

// The stored file of one key n levels deep, named by a single key record
// (a subkey whose name holds the separators: the reader makes the keys above).
std::vector<BYTE> DeepKeyFile(int64_t levels) {
  std::u16string path = u"a";
  for (int64_t i = 1; i < levels; ++i) path += u"\\a";
  RegistryKey root;
  root.AddSubkey(path);
  return SerializeHive(root);
}

void BM_RegistryDeepKeyLoad(benchmark::State& state) {
  const std::vector<BYTE> bytes = DeepKeyFile(state.range(0));
  for (auto _ : state) {
    bool damaged = false;
    RegistryKey root = ParseHive(bytes.data(), bytes.size(), &damaged);
    benchmark::DoNotOptimize(root.subkeys.data());
  }
  state.SetComplexityN(state.range(0));
}

// Writing a tree that holds one key n levels deep (what every write of a
// store holding it does); the file itself grows as the square of n.
void BM_RegistryDeepKeyWrite(benchmark::State& state) {
  RegistryKey root;
  std::vector<std::u16string> path(static_cast<size_t>(state.range(0)), u"a");
  root.MakeSubkeyPath(path);
  for (auto _ : state) {
    const std::vector<BYTE> bytes = SerializeHive(root);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetComplexityN(state.range(0));
}

// A name=value item whose path reaches n levels deep, refused past the
// nesting limit before anything is made.
void BM_PropsDeepPathSet(benchmark::State& state) {
  std::u16string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += u"a::";
  text += u"x=1";
  for (auto _ : state) {
    XMLParse::XMLNodePtr node;
    XMLParse::CreatePropsNode(&node, u"k-props", nullptr, nullptr);
    benchmark::DoNotOptimize(XMLParse::ApplyPropsSet(node, nullptr, text.c_str(), 0, true));
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

#define ZT_FLOOD_SIZES Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Complexity()
BENCHMARK(BM_PropsCollidingList)->ZT_FLOOD_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropsCollidingXml)->ZT_FLOOD_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropsPlainList)->ZT_FLOOD_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropsPlainXml)->ZT_FLOOD_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryKeyLoad)->ZT_FLOOD_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryWriteIntoKey)->ZT_FLOOD_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropsXmlTextPieces)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryDeepKeyLoad)->Arg(500)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryDeepKeyWrite)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropsDeepPathSet)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
