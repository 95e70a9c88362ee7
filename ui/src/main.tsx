import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot, startUp } from "./app/AppRoot";
import { shell } from "./bridge/shell";
import { InspectorWindow } from "./inspector/InspectorWindow";
import "./styles.css";

const inspector = shell.windowLabel() === "inspector";
if (!inspector) startUp();
const root = createRoot(document.getElementById("root")!);
root.render(<StrictMode>{inspector ? <InspectorWindow /> : <AppRoot />}</StrictMode>);
