import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./app/AppRoot";
import { shell } from "./bridge/shell";
import { InspectorWindow } from "./inspector/InspectorWindow";
import "./styles.css";

const root = createRoot(document.getElementById("root")!);
root.render(
  <StrictMode>{shell.windowLabel() === "inspector" ? <InspectorWindow /> : <AppRoot />}</StrictMode>,
);
