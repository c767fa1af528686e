// Small types shared by the level-play classes.
#pragma once

// The level state held by NewGameLayer::gameState.
enum eGameState {
    kStateInit = 0,
    kStateIntro = 1,
    kStateReady = 2,
    kStatePlay = 3,
    kStateRevive = 4,
    kStateOver = 5,
    kStateBonus = 6,
    kStateResult = 7,
};

// A bubble kind's function code (its record's "func"); 10 and unknown values do nothing.
enum eBubbleFunc {
    kFuncMatch = 0,
    kFuncBurst = 1,
    kFuncCoin = 2,
    kFuncKey = 3,
    kFuncBossPart = 4,
    kFuncCollect = 5,
    kFuncBlackHole = 6,
    kFuncDye = 7,
    kFuncLightning = 8,
    kFuncSpread = 9,
    kFuncInert = 10,
    kFuncMatchAlt = 11,
    kFuncPowerBomb = 12,
    kFuncClearTarget = 13,
    kFuncBombAround = 14,
    kFuncClearAll = 15,
    kFuncRisingLine = 16,
    kFuncBombAround1 = 17,
    kFuncBurstAlt = 18,
    kFuncBombRange5 = 19,
};
