// The shop's list build over a shop table of 200 goods of types 1 to 4: each tab's cells
// made from their layouts and placed, at the opening and at a tab switch (which first
// removes the cells shown).
#include <benchmark/benchmark.h>

#include <string>

#include "BenchEnv.h"
#include "config/Config.h"
#include "engine/Ref.h"
#include "store/BoxShop.h"

namespace {

constexpr int kGoods = 200;

// 200 listed goods: packs of three items, normal goods with an extra, stamina packs and
// real-money diamonds, in turn.
void fillGoods() {
    const stGoodsInfo pack = Config::getGoods("21");
    const stGoodsInfo normal = Config::getGoods("15");
    const stGoodsInfo stamina = Config::getGoods("31");
    const stGoodsInfo cash = Config::getGoods("101");
    Config::_goodsConfig.clear();
    for (int i = 0; i < kGoods; ++i) {
        const stGoodsInfo* models[] = {&pack, &normal, &stamina, &cash};
        stGoodsInfo goods = *models[i % 4];
        goods.idStr = "g" + std::to_string(1000 + i);
        goods.sort = i + 1;
        goods.payIndex = 1000 + i;
        Config::_goodsConfig[goods.idStr] = goods;
    }
}

void env() {
    static bench::GameEnv e("store-bench");
    static const bool filled = (Config::_isPlaySound = false, fillGoods(), true);
    (void)filled;
}

void BM_ShopListBuild(benchmark::State& state) {
    env();
    const int tab = static_cast<int>(state.range(0));
    BoxShop* shop = BoxShop::create(tab);
    if (shop == nullptr) {
        state.SkipWithError("the shop does not open");
        return;
    }
    engine::RefPtr<BoxShop> keep(shop);
    for (auto _ : state) {
        shop->updateInfo();
        engine::AutoreleasePool::drain();
    }
    state.SetLabel(tab == BoxShop::kTabDiamond ? "diamond tab, 150 cells" : "recharge tab, 50 cells");
}
// Opening the shop on a tab: its layout, its host and the first build of the list (the
// shop's removal afterwards is not timed).
void BM_ShopOpen(benchmark::State& state) {
    env();
    const int tab = static_cast<int>(state.range(0));
    for (auto _ : state) {
        BoxShop* shop = BoxShop::create(tab);
        benchmark::DoNotOptimize(shop);
        state.PauseTiming();
        engine::AutoreleasePool::drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShopOpen)->Arg(BoxShop::kTabDiamond)->Arg(BoxShop::kTabRecharge)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_ShopListBuild)->Arg(BoxShop::kTabDiamond)->Arg(BoxShop::kTabRecharge)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
