// UiStore: the main window's one store, made of the slices of this folder.
import type { StateCreator } from "zustand";
import type { CatalogSlice } from "./catalogSlice";
import type { FlowsSlice } from "./flowsSlice";
import type { FolderSlice } from "./folderSlice";
import type { FrameSlice } from "./frameSlice";
import type { GeotagSlice } from "./geotagSlice";
import type { LibrarySlice } from "./librarySlice";
import type { OutputSlice } from "./outputSlice";
import type { PhotoListSlice } from "./photoListSlice";
import type { SettingsSlice } from "./settingsSlice";
import type { StatsTabSlice } from "./statsTabSlice";
import type { BatchSlice } from "../batch/batchSlice";
import type { EditSlice } from "../detail/editSlice";
import type { KeywordSetSlice } from "../keywords/keywordSetSlice";
import type { CheckupSlice } from "./checkupSlice";
import type { InsightsSlice } from "./insightsSlice";
import type { PreferencesSlice } from "./preferencesSlice";
import type { UpdateSlice } from "./updateSlice";

export type UiStore = CatalogSlice &
  PhotoListSlice &
  LibrarySlice &
  FolderSlice &
  FrameSlice &
  SettingsSlice &
  FlowsSlice &
  GeotagSlice &
  OutputSlice &
  EditSlice &
  KeywordSetSlice &
  BatchSlice &
  StatsTabSlice &
  InsightsSlice &
  PreferencesSlice &
  UpdateSlice &
  CheckupSlice;

export type Slice<T> = StateCreator<UiStore, [], [], T>;
