Shader "UI/GrayEffect"
Effect Grayscale
