import "./catalogFirst";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot, startUp } from "./app/AppRoot";
import { installNativeDialogs } from "./bridge/nativeDialogs";
import { shell } from "./bridge/shell";
import { InspectorWindow } from "./inspector/InspectorWindow";
import "./styles.css";

installNativeDialogs(window as unknown as Parameters<typeof installNativeDialogs>[0]);
const inspector = shell.windowLabel() === "inspector";
if (!inspector) startUp();
const root = createRoot(document.getElementById("root")!);
root.render(<StrictMode>{inspector ? <InspectorWindow /> : <AppRoot />}</StrictMode>);
