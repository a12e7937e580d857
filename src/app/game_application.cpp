#include "app/game_application.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "app/campaign_play.h"
#include "app/editor_screen.h"
#include "app/command_line.h"
#include "app/options_screen.h"
#include "app/replay_screen.h"
#include "app/select_screen.h"
#include "app/slot_screen.h"
#include "audio/midi.h"
#include "audio/sound_manager.h"
#include "audio/volumes.h"
#include "audio/wave_bank.h"
#include "core/fixed_text.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/shell.h"
#include "core/utility.h"
#include "game/campaign.h"
#include "game/level_data.h"
#include "game/replay.h"
#include "game/session.h"
#include "game/update.h"
#include "gfx/device.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "gfx/window_icon.h"
#include "persist/replay_file.h"
#include "persist/saved_games.h"
#include "persist/scores.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/window.h"
#include "scene/camera.h"
#include "scene/hud.h"
#include "scene/level_geometry.h"
#include "scene/meshes.h"
#include "scene/particles.h"
#include "ui/language_choice.h"
#include "ui/menu.h"
#include "ui/menus.h"
#include "ui/message_box.h"
#include "ui/sprite_manager.h"

namespace {

// Draws a whole image into a rectangle of the canvas with no blending.
void DrawImageRect(Device* device, const Image& image, int x, int y, int width, int height) {
    if (!device) return;
    Texture* tex = device->CreateTexture(image, TextureOptions{1});
    if (!tex) return;
    float l = x - 0.5f, t = y - 0.5f, r = l + width, b = t + height;
    SpriteVertex v[4] = {
        {l, b, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1},
        {r, b, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1},
        {l, t, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
        {r, t, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0},
    };
    static const uint16_t kIndices[6] = {2, 3, 0, 1, 0, 3};
    uint32_t z = 0, light = 0, cull = 0, blend = 0;
    device->GetRenderState(RenderState::ZEnable, &z);
    device->GetRenderState(RenderState::Lighting, &light);
    device->GetRenderState(RenderState::CullMode, &cull);
    device->GetRenderState(RenderState::AlphaBlendEnable, &blend);
    device->SetRenderState(RenderState::ZEnable, ZBuffer::False);
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetRenderState(RenderState::CullMode, Cull::None);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    device->SetTexture(0, tex);
    device->BeginScene();
    device->DrawIndexedTriangles(VertexFormat::Sprite, v, 4, kIndices, 6);
    device->EndScene();
    device->SetTexture(0, nullptr);
    device->SetRenderState(RenderState::AlphaBlendEnable, blend);
    device->SetRenderState(RenderState::SrcBlend, Blend::One);
    device->SetRenderState(RenderState::DestBlend, Blend::InvSrcColor);
    device->SetRenderState(RenderState::CullMode, cull);
    device->SetRenderState(RenderState::Lighting, light);
    device->SetRenderState(RenderState::ZEnable, z);
    device->ReleaseTexture(tex);
}

void ShowLoadingScreen(WindowHandle window, Device* device) {
    FixedText<255> text;
    text = GetLanguageText("Loading...");
    if (std::strstr(text.c_str(), ".bmp") || std::strstr(text.c_str(), ".tga")) {
        // a name from the language file: only inside the game's folders
        std::string inside;
        if (plat::ConfineName("", text.c_str(), inside))
            DrawBitmapFile(window, text.c_str(), 0, 0, static_cast<int>(ScreenWidth), static_cast<int>(ScreenHeight));
        return;
    }
    Image label;
    if (!plat::RenderText("Loading...", static_cast<int>(ScreenHeight / 25 + 8), MakeArgb(255, 200, 255, 255),
                          label))
        return;
    // centred horizontally, top edge at the middle of the screen
    DrawImageRect(device, label, static_cast<int>(ScreenWidth / 2) - label.width / 2,
                  static_cast<int>(ScreenHeight / 2), label.width, label.height);
    if (device) device->Present();
}

// The music rotation's own draws: a track ending during play must not take a
// number from the game's sequence (a replay would then go another way).
RandomStream MusicRandom;

// The images the first screen draws (the main menu, its fonts, the board of
// the level behind it): decoded on worker threads while the loading screen
// shows.
std::vector<std::string> FirstScreenImages() {
    std::vector<std::string> paths;
    auto add = [&](const char* p) {
        if (p && *p) paths.push_back(p);
    };
    const CMenu& m = MenuMain;
    add(m.bgImage.c_str());
    add(m.buttonFont.c_str());
    add(m.buttonOverFont.c_str());
    for (int i = 0; i < m.imageCount && i < static_cast<int>(m.images.size()); ++i) add(m.images[i].img.c_str());
    for (int i = 0; i < m.textCount && i < static_cast<int>(m.texts.size()); ++i) add(m.texts[i].font.c_str());
    for (int i = 0; i < m.buttonCount && i < static_cast<int>(m.buttons.size()); ++i) {
        const MenuButton& b = m.buttons[i];
        for (const auto* img : {&b.outImg, &b.overImg, &b.outImgChecked, &b.overImgChecked}) add(img->c_str());
    }
    add("Graphics\\font01.tga");
    const uint32_t shown = CurrentLevel >= 1 && CurrentLevel <= LevelCount ? CurrentLevel : 1;
    if (shown < Levels.size())
        for (const auto& t : Levels[shown].textures) {
            if (t.name.empty()) continue;
            FixedText<300> path;
            path.format("Graphics\\%s", t.name.c_str());
            add(path.c_str());
        }
    return paths;
}

// Draws the first menu frame once into the back buffer, unseen (nothing is
// presented), so that its textures, mip chains and shaders are made while
// the loading screen still shows. The frame's one change to the game state
// (the shown level) is put back; the real first frame makes it itself.
void PrepareFirstFrame(Device* device) {
    const uint32_t level = CurrentLevel;
    device->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f);
    device->BeginScene();
    device->SetRenderState(RenderState::Lighting, 0);
    DrawMenuScene(device);
    MenuMain.Draw();
    device->EndScene();
    FinishDrawing(*device);  // the driver makes its shaders for these draws now
    CurrentLevel = level;
}

// Set when the loading screen went up; the first frame after it says in the
// log how long the loading took.
uint32_t LoadingShownAt = 0;
bool AnnounceFirstFrame = false;

// The board of a level is built; what its loading freed goes back to the system.
void PrepareLevelAndTrim(const LevelData& level) {
    PrepareLevelScene(level);
    plat::ReleaseFreeMemory();
}

// The pause screen: the game under the pause menu's dim stands still while
// the game is paused, so it is drawn in the first paused frame, kept as it
// is (dim included) and shown again in the frames after it; the rest of the
// menu is drawn over it every frame (its hover and focus change).
bool PausedPictureKept = false;

void DrawPauseScreen(Device* device) {
    if (!PausedPictureKept || !ShowKeptPicture(*device)) {
        if (PausedPictureKept) device->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f);  // not cleared yet
        DrawGameScreen(device);
        if (!MenuPause.bgImage.empty())  // as the menu draws its background
            Sprites.DrawSprite(Sprites.GetTexture(MenuPause.bgImage.c_str()), MenuPause.xc, MenuPause.yc,
                               MenuPause.width, MenuPause.height, 0, 0, 1, 1, 0xFFFFFFFF, SPRITE_BLEND);
        PausedPictureKept = KeepPicture(*device);
    }
    FixedText<255> dim(MenuPause.bgImage.c_str());
    MenuPause.bgImage.assign("");
    MenuPause.Draw();
    MenuPause.bgImage.assign(dim.c_str());
}

// A replay (or a high score's link to its replay) that could not be written
// is told as a save that could not be written is, once the game is over.
void ReportReplayWrites() {
    if (MessageBoxShown() || CurrentScreen == SCREEN_PLAYING || CurrentScreen == SCREEN_GAME_END) return;
    const ReplayWriteFailures failed = TakeReplayWriteFailures();
    if (failed.replays == 0 && failed.links == 0) return;
    ShowNotice(failed.replays ? "The replay of this game could not be saved."
                              : "The replay of this high score could not be kept.",
               WriteFailureReason(failed.errnum));
}

uint32_t SystemTicks() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// The picture goes onto the game's canvas (the one surface the window shows);
// the window argument is kept for the callers' sake.
int DrawBitmapFile(WindowHandle window, const char* path, int x, int y, int width, int height) {
    if (!SharedDevice) return 0;
    Image image;
    if (!LoadImageFile(path, image)) return 0;
    DrawImageRect(SharedDevice, image, x, y, width, height);
    SharedDevice->Present();
    return 1;
}

void PlayNextTrack() {
    if (!MusicEnabled) return;
    Midi.StopMidi();
    int least = TrackPlayCounts[0];
    for (int c : TrackPlayCounts)
        if (c < least) least = c;
    int candidates[5];
    int n = 0;
    for (int i = 0; i < 5; ++i)
        if (TrackPlayCounts[i] == least) candidates[n++] = i;
    int pick = candidates[MusicRandom.Int(0, n - 1)];
    ++TrackPlayCounts[pick];
    Midi.PlayMidiTrack(MidiTrackNames[pick], 1);
}

Game_Application::Game_Application() {
    LogMessage("*** SESSION STARTED ***", LOG_NEW_FILE | LOG_BANNER);
    LogMessage(StartUpLogLine().c_str(), 0);  // the version and the folders in use
    // a game killed in the middle of a write left its temporary file behind
    // (beside the other files, or among the replays)
    if (int stale = plat::RemoveStaleReplaceFiles(".") + plat::RemoveStaleReplaceFiles(ReplayFolder().c_str())) {
        FixedText<128> line;
        line.format("Removed %d temporary file(s) left by an interrupted write", stale);
        LogMessage(line.c_str());
    }
    LevelStartedHook = PrepareLevelAndTrim;
    // every game is recorded; its replay is kept with the high scores
    ReplayFinishedHook = SaveFinishedReplay;
    NameConfirmedHook = NoteEntryNamed;
    LevelBonusHook = NoteLevelBonus;
    // a player's campaign's pictures, sounds and music come and go with it
    CampaignFilesChangedHook = ReloadForCampaignFiles;
    WindowTitle = "Quorvale 3.0";
    UseDepthBuffer = 1;
    CreationWidth = 800;
    CreationHeight = 600;

    // a menu the game cannot show ends the start (CreateWindowAndDevice says why)
    if (LoadAllMenus() < kMenuFiles) MenuFailure = FirstMenuFailure();
    LoadMessageBox();
    CloseMessageBox();
    SetMenuKeysActive(false);
    ClearHudCaptions();
    Windowed = MenuOptions.IsChecked("btnFullScreen") ? 0 : 1;
    JoystickEnabled = MenuOptions.IsChecked("btnJoystick") ? 1 : 0;
    SoundEnabled = MenuOptions.IsChecked("btnSound") ? 1 : 0;
    MusicEnabled = MenuOptions.IsChecked("btnMusic") ? 1 : 0;
    ReadSettingInt("OPTIONS", "btnPlayer", &PlayerModel);
    // The sharp picture is on unless the player turned it off (a config.ini
    // from before the option has no key for it; menus without the box keep
    // it on too).
    int sharp = 1;
    const bool sharpStored = ReadSettingInt("OPTIONS", "btnSharpPicture", &sharp) != 0;
    for (int i = 0; i < MenuOptions.buttonCount; ++i) {
        MenuButton& b = MenuOptions.buttons[i];
        if (!(b.name == "btnSharpPicture")) continue;
        if (!sharpStored) b.checked = 1;
        sharp = b.checked;
    }
    SharpPicture = sharp != 0 ? 1 : 0;
    // multisampling of the sharp picture: samples per pixel, 0 off (no key:
    // the device's choice)
    ReadSettingInt("OPTIONS", "Multisampling", &Multisampling);
    CursorInFullScreen = 1;
    CursorInWindow = 1;

    FixedText<256> name;
    if (!ReadSetting("LANGUAGE", "Name", name.data())) {
        // the first run speaks the system's language, when the game has it
        LanguageName = FirstRunLanguage().c_str();
        if (!WatchOnlyRun) WriteSetting("LANGUAGE", "Name", LanguageName.c_str());
    } else {
        LanguageName = name.c_str();
    }

    if (!HighScores.Load() && !WatchOnlyRun) HighScores.Save();
    HighScores.saveFailures = 0;  // logged; nothing of the player's is lost yet
}

HResult Game_Application::CreateWindowAndDevice(void* instance, const char* commandLine) {
    if (!MenuFailure.empty()) {
        // nothing to click without it: the start ends here, naming the file
        LogMessage(("FAIL: " + MenuFailure + "; the game's data is damaged").c_str());
        std::string message = MenuFailure + ".\nThe game's data is damaged: install the game again.";
        if (message[0] >= 'a' && message[0] <= 'z') message[0] = static_cast<char>(message[0] - 32);
        plat::ShowError(WindowTitle.c_str(), message.c_str());
        return kFail;
    }
    const HResult hr = CD3DApplication::CreateWindowAndDevice(instance, commandLine);
    if (Failed(hr)) StopLoading();
    return hr;
}

void Game_Application::StopLoading() {
    // the loading's workers end before anything they read goes away
    ReleaseMeshes();
    DropAllPrefetchedImages();
}

Game_Application::~Game_Application() { StopLoading(); }

HResult Game_Application::OnInit() {
    const uint32_t seed = SystemTicks() * 10u;
    RandomSeed(seed);
    MusicRandom.state = seed;
    ParticleRandom.state = seed;
    for (int& c : TrackPlayCounts) c = 0;
    SwitchScreen(SCREEN_MAIN_MENU);
    LoadMissionFile(GameType);
    // read on worker threads while the window opens and the loading screen
    // shows; the registry is filled before the mesh images are registered
    StartLoadingMeshes("Graphics\\");
    return kOk;
}

HResult Game_Application::OnCreateDeviceObjects() {
    Device* device = GetDevice();
    WindowHandle window = GetWindow();
    Sprites.SetDevice(window, device);
    SharedDevice = device;

    device->SetRenderState(RenderState::ZEnable, ZBuffer::True);
    device->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
    device->SetRenderState(RenderState::Lighting, 1);
    device->SetRenderState(RenderState::DitherEnable, 1);
    device->SetRenderState(RenderState::ColorVertex, 0);
    device->SetRenderState(RenderState::SrcBlend, Blend::One);
    device->SetRenderState(RenderState::DestBlend, Blend::InvSrcColor);
    device->SetTextureStageState(0, StageState::MagFilter, MagFilter::Linear);
    device->SetTextureStageState(0, StageState::MinFilter, MinFilter::Linear);
    device->SetTextureStageState(0, StageState::MipFilter, MipFilter::Linear);

    device->SetTransform(TransformState::View, MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
    HResult hr = device->SetTransform(TransformState::Projection,
                                      MatrixPerspectiveFovLH(1.0471976f, 0.75f, 0.01f, 1.99f));
    if (Failed(hr)) return hr;
    hr = device->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f);
    if (Failed(hr)) return hr;

    int w = 0, h = 0;
    plat::GetClientSize(w, h);
    ScreenWidth = static_cast<unsigned>(w);
    ScreenHeight = static_cast<unsigned>(h);

    ShowLoadingScreen(window, device);
    const uint32_t loadingShown = plat::Milliseconds();
    plat::SetWindowIcon("quorvale.png");  // after the first frame, which it would only delay
    const bool firstTime = !MainWindow;
    std::vector<std::string> firstImages;

    if (firstTime) {
        MainWindow = window;
        firstImages = FirstScreenImages();
        // the font sheets decoded only down to the rows of cells the language draws from
        std::vector<ImageRequest> requests;
        const formats::SheetRows fontRows = CSpriteManager::LanguageSheetRows();
        const CMenu& m = MenuMain;
        auto isFont = [&](const std::string& p) {
            if (p == "Graphics\\font01.tga" || p == m.buttonFont.c_str() || p == m.buttonOverFont.c_str()) return true;
            for (int i = 0; i < m.textCount && i < static_cast<int>(m.texts.size()); ++i)
                if (p == m.texts[i].font.c_str()) return true;
            return false;
        };
        for (const std::string& p : firstImages) requests.push_back({p, isFont(p) ? fontRows : formats::SheetRows{}});
        PrefetchImages(requests);
        SoundManager.InitSoundManager();
        InitWaveBank(MainWindow);
        LoadWaveFolder("Sound\\");
        Midi.InitMidi();
        for (const char* track : MidiTrackNames) Midi.LoadMidiTrack(track);
        ApplyVolumes();  // the options' sliders and check boxes
        ProbeJoystick();
    }

    FinishLoadingMeshes();
    RegisterMeshImages(device, "Graphics\\");
    // The buttons' label font under the pointer is there from the start (the
    // first button the pointer touches would load it, in the middle of play).
    if (!MenuMain.buttonOverFont.empty()) Sprites.LoadFont(MenuMain.buttonOverFont.c_str());
    Sprites.LoadFont("Graphics\\font01.tga");
    if (firstTime) {
        PrepareFirstFrame(device);
        DropPrefetchedImages(firstImages);  // any the first frame did not take
        plat::ReleaseFreeMemory();  // the files read and decoded for the loading are freed
        // The loading screen stays at least 2 seconds; the loading above
        // happened within them.
        // A close asked for meanwhile (SIGTERM, Ctrl+C) cuts the wait short.
        for (uint32_t spent = plat::Milliseconds() - loadingShown; spent < 2000 && !plat::CloseSignal();
             spent = plat::Milliseconds() - loadingShown)
            plat::SleepMs(std::min<uint32_t>(2000 - spent, 10));
        LoadingShownAt = loadingShown;
        AnnounceFirstFrame = true;
        OfferEditorRecovery();  // the level editor's changes a crash kept
    }
    return kOk;
}

HResult Game_Application::OnReleaseDeviceObjects() {
    PausedPictureKept = false;  // it goes with the device
    HResult hr = ReleaseMeshImages();
    Sprites.DeleteAllTextures();
    ReleaseLevelGeometry();
    return hr;
}

HResult Game_Application::OnUpdate(float time) {
    FramesPerSecond = MeasureFps();
    if (Watching()) {  // a replay runs the game from its own record
        WatchUpdate(time);
        return kOk;
    }
    AppTime = time;
    EditorUpdate();  // a test play's end, the creatures' tries
    FollowCampaign();  // a campaign's files are in use only while its game runs
    // a game left by a way of its own ends its recording too
    if (GameRecorder.Active() && CurrentScreen != SCREEN_PLAYING && CurrentScreen != SCREEN_PAUSE &&
        CurrentScreen != SCREEN_SLOTS && CurrentScreen != SCREEN_GAME_END)
        GameRecorder.Finish(REPLAY_END_QUIT);
    if (CurrentScreen == SCREEN_GAME_END && AppTime - EndScreenStart > 3.0f) OfferScore();
    ReportReplayWrites();
    if (MusicEnabled && !Midi.IsMidiPlaying() && AppTime - LastMusicCheck > 0.5f) {
        PlayNextTrack();
        LastMusicCheck = AppTime;
    }
    if (CurrentScreen == SCREEN_PLAYING) UpdateGame();
    return kOk;
}

HResult Game_Application::OnRender() {
    Device* device = GetDevice();
    // a paused frame with the picture kept covers all of it: nothing to clear
    const bool showKept = CurrentScreen == SCREEN_PAUSE && PausedPictureKept;
    HResult hr = showKept ? kOk : device->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0, 1.0f);
    if (Failed(hr)) return hr;
    HResult begin = device->BeginScene();
    if (Failed(begin)) return begin;
    device->SetRenderState(RenderState::Lighting, 0);
    CursorInFullScreen = CursorInWindow = CurrentScreen == SCREEN_PLAYING ? 0 : 1;
    if (CurrentScreen != SCREEN_PAUSE && PausedPictureKept) {
        DropKeptPicture(*device);
        PausedPictureKept = false;
    }

    switch (CurrentScreen) {
    case SCREEN_MAIN_MENU: DrawMenuScene(device); MenuMain.Draw(); break;
    case SCREEN_SELECT_GAME: DrawSelectScreen(); break;
    case SCREEN_PLAYING:
        DrawGameScreen(device);
        DrawCampaignHint();
        DrawHudNotice();
        break;
    case SCREEN_GAME_END: DrawEndScreen(device); break;
    case SCREEN_PAUSE:
        DrawPauseScreen(device);
        DrawHudNotice();
        break;
    case SCREEN_OPTIONS:
        DrawMenuScene(device);
        MenuOptions.Draw();
        Sprites.DrawString(MenuOptions.GetTextX("txtPlayer"), MenuOptions.GetTextY("txtPlayer"),
                           MenuOptions.GetTextSize("txtPlayer"), 0xFFFFFFFF, 1, PlayerModel ? "Boy" : "Girl");
        DrawOptionsExtras();
        break;
    case SCREEN_HIGH_SCORES:
        DrawMenuScene(device);
        SelectScoreTable();  // a player's campaign: its own table
        // while a name is typed: the hint, and the keys are the name's
        MenuHighScores.ShowElement("txtNameHint", HighScores.nameEntry != 0);
        MenuHighScores.keysOff = HighScores.nameEntry != 0;
        UpdateWatchButtons();
        MenuHighScores.Draw();
        HighScores.Draw(0.28f, 0.032f, 0.29f, 0.33f, 0.65f);
        DrawWatchLabels();
        {
            bool given = false;
            const FixedText<256> title = ShownScoreTitle(given);
            const float size = MenuHighScores.GetTextSize("txtGameType");
            // a campaign's name between the arrows, however long
            float fitted = size;
            const float w = Sprites.TextWidth(size, given ? TEXT_AS_GIVEN : 0, title.c_str());
            if (w > 0.48f) fitted = size * 0.48f / w;
            Sprites.DrawString(MenuHighScores.GetTextX("txtGameType"), MenuHighScores.GetTextY("txtGameType"), fitted,
                               0xFFFFFFFF, 1 | (given ? TEXT_AS_GIVEN : 0), title.c_str());
        }
        break;
    case SCREEN_INSTRUCTIONS_1: DrawMenuScene(device); MenuInstructions1.Draw(); break;
    case SCREEN_INSTRUCTIONS_2: DrawMenuScene(device); MenuInstructions2.Draw(); break;
    case SCREEN_INSTRUCTIONS_3: DrawMenuScene(device); MenuInstructions3.Draw(); break;
    case SCREEN_SLOTS: DrawSlotScreen(); break;
    case SCREEN_EDITOR_CHOOSE:
    case SCREEN_EDITOR:
    case SCREEN_EDITOR_LEVELS:
    case SCREEN_EDITOR_TEXTS: DrawEditorScreens(); break;
    }

    if (Watching()) DrawWatchCaption();
    DrawMessageBox();  // over the screen it belongs to

    if (plat::IsKeyDown(Vk::F1)) DrawFrameRate(FramesPerSecond);
    device->EndScene();
    if (AnnounceFirstFrame) {
        AnnounceFirstFrame = false;
        FixedText<128> line;
        line.format("Loading finished: first frame %u ms after the loading screen",
                    static_cast<unsigned>(plat::Milliseconds() - LoadingShownAt));
        LogMessage(line.c_str());
    }
    return begin;
}

HResult Game_Application::OnCleanup() {
    GameRecorder.Finish(REPLAY_END_CLOSED);
    Midi.ShutdownMidi();
    ReleaseWaveBank();
    SoundManager.FreeMusicManager();
    ReleaseMeshes();
    plat::JoystickRelease();
    JoystickPresent = 0;
    if (plat::FileExists("play.url")) {
        std::string url;
        if (plat::ReadShortcutUrl("play.url", url)) plat::OpenUrl(url.c_str());
    }
    return kOk;
}
